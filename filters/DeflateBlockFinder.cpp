#include "filters/DeflateBlockFinder.h"

#include "filters/MarkedInflater.h"

#include <algorithm>

bool isDynamicBlockHeader(const unsigned char *data, size_t length, uint64_t bit)
{
    // The header is read as the helpers' decoder reads it, so that a block
    // found is one it inflates.
    return readsDynamicHeader(data, length, bit);
}

std::optional<uint64_t> findDynamicBlock(const unsigned char *data, size_t length, uint64_t fromBit,
                                         uint64_t toBit)
{
    const uint64_t end = std::min<uint64_t>(toBit, uint64_t{length} * 8);
    for (uint64_t bit = fromBit; bit < end; ++bit) {
        // The quick tests first: the block type and the two counts.
        const size_t byte = static_cast<size_t>(bit >> 3);
        uint32_t head = data[byte];
        if (byte + 1 < length)
            head |= uint32_t{data[byte + 1]} << 8;
        if (byte + 2 < length)
            head |= uint32_t{data[byte + 2]} << 16;
        head >>= bit & 7;
        if (((head >> 1) & 3) != 2 || ((head >> 3) & 31) > 29 || ((head >> 8) & 31) > 29)
            continue;
        if (isDynamicBlockHeader(data, length, bit))
            return bit;
    }
    return std::nullopt;
}
