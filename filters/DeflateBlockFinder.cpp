#include "filters/DeflateBlockFinder.h"

#include "filters/MarkedInflater.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{

// The 64 bits of data from bit on (zeros past its end), of which at least
// the low 57 are whole.
uint64_t bitsAt(const unsigned char *data, size_t length, uint64_t bit)
{
    const size_t byte = static_cast<size_t>(bit >> 3);
    uint64_t word = 0;
    if (byte + 8 <= length) {
        std::memcpy(&word, data + byte, 8);
    } else {
        for (size_t i = byte; i < length; ++i)
            word |= uint64_t{data[i]} << ((i - byte) * 8);
    }
    return word >> (bit & 7);
}

// What each code length of the code-length code takes of its 128 codes of
// seven bits.
constexpr std::array<unsigned, 8> codeLengthShare = {0, 64, 32, 16, 8, 4, 2, 1};

} // namespace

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
        const uint64_t head = bitsAt(data, length, bit);
        if (((head >> 1) & 3) != 2 || ((head >> 3) & 31) > 29 || ((head >> 8) & 31) > 29)
            continue;
        // Then the code-length code, which must be complete: most positions
        // that pass the counts fail here, before any table is built.
        const unsigned codeLengths = static_cast<unsigned>((head >> 13) & 15) + 4;
        const uint64_t lengths = bitsAt(data, length, bit + 17);
        unsigned taken = 0;
        for (unsigned i = 0; i < codeLengths; ++i)
            taken += codeLengthShare[(lengths >> (3 * i)) & 7];
        if (taken != 128)
            continue;
        if (isDynamicBlockHeader(data, length, bit))
            return bit;
    }
    return std::nullopt;
}
