/*
 * Serves bytes piecewise from a kept front, an owned buffer or a range of a shared input, and has
 * two helpers that demand a fixed count from a source. Both helpers take a short read as the end
 * of the data, so a source must fill each request while it still can.
 */
#include "filters/ByteSource.h"

#include <algorithm>
#include <cstring>

bool holdsAtLeast(ByteSource &source, uint64_t count)
{
    std::vector<unsigned char> scratch(static_cast<size_t>(std::min<uint64_t>(count, uint64_t(64) << 10)));
    while (count > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(count, scratch.size()));
        if (source.read(scratch.data(), want) != want)
            return false;
        count -= want;
    }
    return true;
}

std::optional<std::vector<unsigned char>> readAtLeast(ByteSource &source, uint64_t count)
{
    std::vector<unsigned char> bytes;
    uint64_t got = 0;
    // A count of 2.5 MiB is read as 1, 1 and 0.5 MiB.
    while (got < count) {
        // Grown as the data holds out, rather than sized from count at once.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(count - got, uint64_t(1) << 20));
        bytes.resize(static_cast<size_t>(got) + want);
        if (source.read(bytes.data() + got, want) != want)
            return std::nullopt;
        got += want;
    }
    return bytes;
}

size_t PrefixedSource::read(unsigned char *out, size_t count)
{
    size_t done = 0;
    if (at_ < front_.size()) {
        done = std::min(count, front_.size() - at_);
        std::memcpy(out, front_.data() + at_, done);
        at_ += done;
        if (at_ == front_.size()) {
            // Swapping with an empty vector frees the memory, which clear() need not do; at_ 0
            // then equals the front's size, so failed() asks rest_.
            std::vector<unsigned char>().swap(front_);
            at_ = 0;
        }
    }
    // With 3 front bytes left and 10 wanted, rest_ supplies the other 7 in the same call.
    if (done < count)
        done += rest_->read(out + done, count - done);
    return done;
}

size_t MemorySource::read(unsigned char *out, size_t count)
{
    const size_t n = std::min(count, bytes_.size() - at_);
    // An empty vector's data() may be null, which memcpy must not get even for zero bytes.
    if (n > 0)
        std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
    return n;
}

size_t StoredRangeSource::read(unsigned char *out, size_t count)
{
    if (failed_ || at_ >= length_ || count == 0)
        return 0;
    const auto n =
        static_cast<std::streamsize>(std::min<uint64_t>(count, static_cast<uint64_t>(length_ - at_)));
    // An earlier failed read elsewhere must not make this one fail too.
    input_.clear();
    input_.seekg(offset_ + at_, std::ios::beg);
    input_.read(reinterpret_cast<char *>(out), n);
    const std::streamsize got = input_.gcount();
    if (input_.fail() || got != n) {
        // The stream is shared, so its error state is reset, while failed_ makes later reads here
        // return 0.
        input_.clear();
        failed_ = true;
    }
    at_ += got;
    return static_cast<size_t>(got);
}
