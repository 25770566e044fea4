// Inflates raw deflate data with helpers that run every task at once on
// this thread, as it is offered, and checks that it gives exactly the bytes
// zlib gives when it inflates the data from its start. The first byte picks
// the chunk sizes and whether the helpers take tasks at all; the rest is the
// data.
#include "filters/ByteSource.h"
#include "filters/FlateStream.h"
#include "filters/InflateAhead.h"
#include "filters/TaskHelpers.h"
#include "fuzz/DecodedCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

class AtOnceHelpers : public TaskHelpers
{
  public:
    explicit AtOnceHelpers(bool take) : take_(take) {}
    bool offer(std::shared_ptr<HelperTask> task) override { return run(*task); }
    bool offerUrgent(std::shared_ptr<HelperTask> task) override { return run(*task); }
    int capacity() const override { return 4; }

  private:
    bool run(HelperTask &task)
    {
        if (take_)
            task.runOnce();
        return take_;
    }
    bool take_;
};

// Reads up to limit bytes of source, in pieces of changing sizes.
template <class Source> std::vector<unsigned char> readUpTo(Source &source, size_t limit, unsigned step)
{
    std::vector<unsigned char> bytes;
    while (bytes.size() < limit) {
        const size_t want =
            std::min<size_t>(1 + (step = step * 1103515245u + 12345u) % 9001, limit - bytes.size());
        const size_t before = bytes.size();
        bytes.resize(before + want);
        const size_t got = source.read(bytes.data() + before, want);
        bytes.resize(before + got);
        if (got < want)
            break;
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 1 << 20)
        return 0;
    constexpr size_t limit = size_t(16) << 20;
    const std::vector<unsigned char> raw(data + 1, data + size);

    std::vector<unsigned char> wrapped = {0x78, 0x9c};
    wrapped.insert(wrapped.end(), raw.begin(), raw.end());
    FlateStream alone(std::make_unique<MemorySource>(std::move(wrapped)));
    const std::vector<unsigned char> expected = readUpTo(alone, limit, 1);

    InflateSizes sizes;
    sizes.chunkBytes = 64 + size_t(data[0] & 0x7f) * 24;
    sizes.leastChunkBytes = 32;
    sizes.segmentBytes = 4096;
    sizes.mostHelpedRatio = 1u << 20;
    sizes.judgedAfter = 1;
    AtOnceHelpers helpers((data[0] & 0x80) == 0);
    const size_t firstBytes = std::min<size_t>(raw.size(), data[0] % 97);
    std::vector<unsigned char> first(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(firstBytes));
    std::vector<unsigned char> rest(raw.begin() + static_cast<std::ptrdiff_t>(firstBytes), raw.end());
    InflateAhead ahead(std::make_unique<MemorySource>(std::move(rest)), std::move(first), false, helpers,
                       sizes);
    const std::vector<unsigned char> got = readUpTo(ahead, limit, 7);
    if (got != expected)
        std::abort();
    return 0;
}
