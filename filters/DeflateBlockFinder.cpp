#include "filters/DeflateBlockFinder.h"

#include <array>
#include <cstring>

namespace
{

// The order in which a dynamic header gives the code-length code's lengths.
constexpr std::array<unsigned char, 19> codeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// Reads bits of data, low bit first, up to a known end.
class BitReader
{
  public:
    BitReader(const unsigned char *data, size_t length, uint64_t bit)
        : data_(data), bits_(uint64_t{length} * 8), at_(bit)
    {
    }

    // The next count (at most 56) bits; false once they pass the end.
    bool take(unsigned count, uint32_t &value)
    {
        if (at_ + count > bits_)
            return false;
        value = static_cast<uint32_t>(peek() & ((uint64_t{1} << count) - 1));
        at_ += count;
        return true;
    }
    // The next 56 bits without taking them, zeros past the end.
    uint64_t peek() const
    {
        const size_t byte = static_cast<size_t>(at_ >> 3);
        const size_t bytes = bits_ / 8;
        uint64_t word = 0;
        if (byte + 8 <= bytes) {
            std::memcpy(&word, data_ + byte, 8);
        } else if (byte < bytes) {
            unsigned char tail[8] = {};
            std::memcpy(tail, data_ + byte, bytes - byte);
            std::memcpy(&word, tail, 8);
        }
        return word >> (at_ & 7);
    }
    bool skip(unsigned count)
    {
        if (at_ + count > bits_)
            return false;
        at_ += count;
        return true;
    }

  private:
    const unsigned char *data_;
    uint64_t bits_;
    uint64_t at_;
};

// Whether lengths (0 for an unused symbol) make a prefix code zlib builds:
// not over-subscribed, and complete unless it is one code of one bit (or,
// when empty is allowed, no code at all).
bool buildable(const unsigned char *lengths, size_t count, bool emptyAllowed)
{
    std::array<unsigned, 16> perLength{};
    unsigned longest = 0;
    for (size_t i = 0; i < count; ++i) {
        ++perLength[lengths[i]];
        if (lengths[i] > longest)
            longest = lengths[i];
    }
    if (longest == 0)
        return emptyAllowed;
    int left = 1;
    for (unsigned length = 1; length <= 15; ++length) {
        left = left * 2 - static_cast<int>(perLength[length]);
        if (left < 0)
            return false;
    }
    return left == 0 || longest == 1;
}

} // namespace

bool isDynamicBlockHeader(const unsigned char *data, size_t length, uint64_t bit)
{
    BitReader in(data, length, bit);
    uint32_t head = 0;
    if (!in.take(17, head))
        return false;
    // BTYPE 2, then at most 286 literal/length and 30 distance codes.
    if (((head >> 1) & 3) != 2)
        return false;
    const unsigned literals = ((head >> 3) & 31) + 257;
    const unsigned distances = ((head >> 8) & 31) + 1;
    const unsigned codeLengths = ((head >> 13) & 15) + 4;
    if (literals > 286 || distances > 30)
        return false;

    // The code-length code: complete.
    std::array<unsigned char, 19> lengths{};
    for (unsigned i = 0; i < codeLengths; ++i) {
        uint32_t value = 0;
        if (!in.take(3, value))
            return false;
        lengths[codeLengthOrder[i]] = static_cast<unsigned char>(value);
    }
    unsigned kraft = 0;
    for (const unsigned char l : lengths) {
        if (l != 0)
            kraft += 128u >> l;
    }
    if (kraft != 128)
        return false;

    // Its decoding table, indexed by the next 7 bits as they are read: the
    // codes are canonical, sent from their high bit.
    std::array<unsigned char, 128> symbolOf{};
    std::array<unsigned char, 128> lengthOf{};
    unsigned code = 0;
    for (unsigned l = 1; l <= 7; ++l) {
        for (unsigned symbol = 0; symbol < 19; ++symbol) {
            if (lengths[symbol] != l)
                continue;
            unsigned reversed = 0;
            for (unsigned b = 0; b < l; ++b)
                reversed |= ((code >> b) & 1u) << (l - 1 - b);
            for (unsigned fill = reversed; fill < 128; fill += 1u << l) {
                symbolOf[fill] = static_cast<unsigned char>(symbol);
                lengthOf[fill] = static_cast<unsigned char>(l);
            }
            ++code;
        }
        code <<= 1;
    }

    // The literal/length and distance code lengths.
    std::array<unsigned char, 286 + 30> codes{};
    const unsigned total = literals + distances;
    unsigned filled = 0;
    while (filled < total) {
        const auto index = static_cast<unsigned>(in.peek() & 127);
        if (!in.skip(lengthOf[index]))
            return false;
        const unsigned symbol = symbolOf[index];
        if (symbol < 16) {
            codes[filled++] = static_cast<unsigned char>(symbol);
            continue;
        }
        uint32_t extra = 0;
        unsigned repeat = 0;
        unsigned char value = 0;
        if (symbol == 16) {
            if (filled == 0 || !in.take(2, extra))
                return false;
            value = codes[filled - 1];
            repeat = 3 + extra;
        } else if (symbol == 17) {
            if (!in.take(3, extra))
                return false;
            repeat = 3 + extra;
        } else {
            if (!in.take(7, extra))
                return false;
            repeat = 11 + extra;
        }
        if (filled + repeat > total)
            return false;
        std::memset(codes.data() + filled, value, repeat);
        filled += repeat;
    }
    // The end-of-block code must be there.
    if (codes[256] == 0)
        return false;
    return buildable(codes.data(), literals, false) && buildable(codes.data() + literals, distances, true);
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
