// Flate: zlib inflate (15-bit window, zlib header). A damaged stream yields
// the bytes inflated before the damage; only a stream that yields nothing fails.
#include "filters/Filter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <zlib.h>

namespace
{

// Largest output the filter produces. A small stream can inflate to an
// enormous one; past this size the filter gives up rather than exhaust memory.
constexpr int64_t maxFlateOutput = int64_t(1) << 30;

} // namespace

bool flateDecode(const unsigned char *input, int32_t inputLength, FilterBuffer &output, int32_t &outputLength)
{
    output.reset();
    outputLength = 0;
    if (inputLength < 0 || (input == nullptr && inputLength > 0))
        return false;

    int64_t capacity = std::min<int64_t>(std::max<int32_t>(inputLength, 1), maxFlateOutput);
    FilterBuffer bytes(new (std::nothrow) unsigned char[capacity]);
    if (bytes == nullptr)
        return false;

    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    zs.next_in = const_cast<Bytef *>(input);
    zs.avail_in = static_cast<uInt>(inputLength);
    zs.next_out = bytes.get();
    zs.avail_out = static_cast<uInt>(capacity);
    if (inflateInit(&zs) != Z_OK)
        return false;

    bool overLimit = false;
    for (;;) {
        const int status = inflate(&zs, Z_SYNC_FLUSH);
        if (status != Z_OK)
            break;
        if (zs.avail_out > 0)
            continue;
        // Out of room. The buffer grows by at least what is left to inflate
        // (and at least 1024 bytes), but in large steps: copying and touching
        // fresh memory is what growth costs, while the part of a large step
        // that is never written costs next to nothing. Smaller steps are tried
        // when a large one cannot be had.
        const int64_t total = static_cast<int64_t>(zs.total_out);
        if (capacity >= maxFlateOutput) {
            overLimit = true;
            break;
        }
        const int64_t least = std::max<int64_t>(static_cast<int64_t>(zs.avail_in), 1024);
        FilterBuffer larger;
        int64_t grown = 0;
        for (const int64_t factor : {7, 1, 0}) {
            grown = std::min(capacity + std::max(least, factor * capacity), maxFlateOutput);
            larger.reset(new (std::nothrow) unsigned char[grown]);
            if (larger != nullptr)
                break;
        }
        if (larger == nullptr) {
            inflateEnd(&zs);
            return false;
        }
        std::memcpy(larger.get(), bytes.get(), static_cast<size_t>(total));
        bytes = std::move(larger);
        capacity = grown;
        zs.next_out = bytes.get() + total;
        zs.avail_out = static_cast<uInt>(capacity - total);
    }
    inflateEnd(&zs);

    const int64_t total = static_cast<int64_t>(zs.total_out);
    if (overLimit || total <= 0)
        return false;
    output = std::move(bytes);
    outputLength = static_cast<int32_t>(total);
    return true;
}
