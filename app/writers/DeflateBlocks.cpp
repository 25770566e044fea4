/*
 * Walks the blocks of raw deflate data and adds up the bytes they stand for, keeping none of them.
 * One bit reader and one running byte count pass through all blocks: the loop in findFinalBlock
 * reads a block's three header bits, then skips stored bytes or lets passCodes run through the
 * Huffman codes. Those codes are the fixed pair, built once, or a pair that readDynamicCodes
 * rebuilds for each dynamic block. Each step must use exactly its own bits, since the next block
 * starts where the last one ended, and a failure anywhere ends the walk.
 */
#include "app/writers/DeflateBlocks.h"

#include <algorithm>
#include <array>

namespace
{

constexpr int maxCodeBits = 15;
// Codes up to this long decode in one table look-up; longer ones, rare by
// their nature, bit by bit.
constexpr int tableBits = 10;
// The fixed code gives lengths to 288 symbols, though 286 and 287 stand for nothing; passCodes
// refuses them if they turn up.
constexpr int literalSymbols = 288;
constexpr int distanceSymbols = 30;
constexpr int endOfBlock = 256;

// Reads the data's bits from the lowest of each byte up, as deflate packs them.
class BitReader
{
  public:
    BitReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    // Tops the buffer up to at least 57 bits, or to the end of the data.
    void fill()
    {
        // Loading only at 56 bits or fewer keeps the shifted byte inside the 64-bit buffer. Whole
        // bytes go in, which skipToByteAndBytes relies on.
        while (bits_ <= 56 && at_ < size_) {
            buffer_ |= uint64_t{data_[at_++]} << bits_;
            bits_ += 8;
        }
    }
    int available() const { return bits_; }
    // Bits past the end of the data read as zero, so a caller must compare what it uses with
    // available().
    uint32_t peek(int count) const { return static_cast<uint32_t>(buffer_ & ((uint64_t{1} << count) - 1)); }
    void drop(int count)
    {
        buffer_ >>= count;
        bits_ -= count;
    }
    // The next count bits (at most 16); false past the end of the data.
    bool take(int count, uint32_t &value)
    {
        // A count of 0 succeeds even at the end of the data and gives 0, which suits length and
        // distance codes without extra bits.
        if (bits_ < count)
            fill();
        if (bits_ < count)
            return false;
        value = peek(count);
        drop(count);
        return true;
    }
    // Passes the rest of the byte and then count whole bytes.
    bool skipToByteAndBytes(size_t count)
    {
        // Since bytes are loaded whole, the remainder is what is left of the current byte: with 61
        // bits buffered, 5 are dropped.
        drop(bits_ % 8);
        while (count > 0 && bits_ >= 8) {
            drop(8);
            --count;
        }
        // If bytes are still to be skipped here, the buffer is empty, so moving at_ alone keeps
        // the position right. Comparing with the remainder avoids an overflowing sum.
        if (count > size_ - at_)
            return false;
        at_ += count;
        return true;
    }
    // Loaded bits minus unread ones: 8 bytes loaded with 61 bits unread gives position 3.
    uint64_t position() const { return uint64_t{at_} * 8 - static_cast<uint64_t>(bits_); }

  private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
    uint64_t buffer_ = 0;
    int bits_ = 0;
};

// A canonical Huffman code: the symbols by code length for the bit-by-bit
// decoding, and a table of the short codes by their first tableBits bits
// (symbol times 16 plus length; 0 where the code is longer or unused).
class HuffmanCode
{
  public:
    // False when the lengths over-subscribe the code.
    bool build(const uint8_t *lengths, int symbols)
    {
        count_.fill(0);
        for (int s = 0; s < symbols; ++s)
            ++count_[lengths[s]];
        // Length 0 marks an unused symbol and must not count as a code.
        count_[0] = 0;
        int left = 1;
        for (int bits = 1; bits <= maxCodeBits; ++bits) {
            // left is the number of codes still free at this length; three codes of length 1 give
            // 2 - 3 = -1 and fail. Codes left over are accepted, and decode fails if the data uses
            // one.
            left = left * 2 - count_[bits];
            if (left < 0)
                return false;
        }
        std::array<uint16_t, maxCodeBits + 2> offsets{};
        for (int bits = 1; bits <= maxCodeBits; ++bits)
            offsets[bits + 1] = static_cast<uint16_t>(offsets[bits] + count_[bits]);
        std::array<uint32_t, maxCodeBits + 1> next{};
        uint32_t code = 0;
        for (int bits = 1; bits <= maxCodeBits; ++bits) {
            // The first code of each length follows the last shorter one, extended by a zero bit.
            // Lengths 2, 1, 3, 3 for symbols 0 to 3 give the codes 10, 0, 110 and 111.
            code = (code + count_[bits - 1]) << 1;
            next[bits] = code;
        }
        table_.fill(0);
        for (int s = 0; s < symbols; ++s) {
            const int bits = lengths[s];
            if (bits == 0)
                continue;
            symbol_[offsets[bits]++] = static_cast<uint16_t>(s);
            const uint32_t assigned = next[bits]++;
            if (bits > tableBits)
                continue;
            // Codes are packed from their highest bit, but peek puts the first bit read lowest, so
            // the table is indexed by the reversed code: 110 becomes 011.
            uint32_t reversed = 0;
            for (int b = 0; b < bits; ++b)
                reversed |= ((assigned >> b) & 1u) << (bits - 1 - b);
            // The bits above the code belong to whatever follows, so every index ending in the
            // code gets the entry: 3, 11, 19 and so on for 011.
            for (uint32_t i = reversed; i < (1u << tableBits); i += 1u << bits)
                table_[i] = static_cast<uint16_t>(s << 4 | bits);
        }
        return true;
    }

    // The next symbol; false at a code the data does not complete or that
    // has no symbol.
    bool decode(BitReader &in, int &symbol) const
    {
        if (in.available() < maxCodeBits)
            in.fill();
        const uint16_t entry = table_[in.peek(tableBits)];
        const int length = entry & 15;
        // Near the end of the data the look-up may have matched padding zeros, so the length must
        // also fit the bits really there.
        if (entry != 0 && length <= in.available()) {
            in.drop(length);
            symbol = entry >> 4;
            return true;
        }
        // Bit by bit: each length's codes follow the shorter ones' in order.
        const uint32_t bits = in.peek(std::min(in.available(), maxCodeBits));
        int code = 0;
        int first = 0;
        int index = 0;
        for (int length = 1; length <= maxCodeBits && length <= in.available(); ++length) {
            code |= static_cast<int>((bits >> (length - 1)) & 1u);
            const int count = count_[length];
            // True when code lies among the count codes that start at first. With lengths 2, 1, 3,
            // 3 the bits 1, 1, 0 miss at lengths 1 and 2, then give code 6 with first 6 and index
            // 2, hence symbol 2.
            if (code - count < first) {
                in.drop(length);
                symbol = symbol_[index + (code - first)];
                return true;
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return false;
    }

  private:
    std::array<uint16_t, maxCodeBits + 1> count_{};
    std::array<uint16_t, literalSymbols> symbol_{};
    std::array<uint16_t, 1u << tableBits> table_{};
};

// Entry i belongs to symbol 257 + i: symbol 265 has base 11 and one extra bit, so it means a
// length of 11 or 12.
constexpr uint16_t lengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t distanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                       33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                       1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t distanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// A dynamic block's two codes, read from its header.
bool readDynamicCodes(BitReader &in, HuffmanCode &literals, HuffmanCode &distances)
{
    // The header sends the code-length lengths in this order and may stop early; those not sent
    // stay 0, meaning unused.
    static constexpr uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint32_t literalCount = 0;
    uint32_t distanceCount = 0;
    uint32_t lengthCount = 0;
    if (!in.take(5, literalCount) || !in.take(5, distanceCount) || !in.take(4, lengthCount))
        return false;
    literalCount += 257;
    distanceCount += 1;
    lengthCount += 4;
    // The five-bit fields can give up to 288 and 32, more than the lengths array below has room
    // for.
    if (literalCount > 286 || distanceCount > distanceSymbols)
        return false;
    uint8_t lengthLengths[19] = {};
    for (uint32_t i = 0; i < lengthCount; ++i) {
        uint32_t value = 0;
        if (!in.take(3, value))
            return false;
        lengthLengths[order[i]] = static_cast<uint8_t>(value);
    }
    HuffmanCode lengthCode;
    if (!lengthCode.build(lengthLengths, 19))
        return false;
    // Both codes share one array because a repeat may run from the literal lengths into the
    // distance lengths.
    uint8_t lengths[286 + distanceSymbols] = {};
    const uint32_t total = literalCount + distanceCount;
    for (uint32_t i = 0; i < total;) {
        int symbol = 0;
        if (!lengthCode.decode(in, symbol))
            return false;
        if (symbol < 16) {
            lengths[i++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t repeated = 0;
        uint32_t times = 0;
        // Symbol 16 repeats the previous length 3 to 6 times, so it cannot come first; 17 and 18
        // write 3 to 10 and 11 to 138 zeros.
        if (symbol == 16) {
            if (i == 0 || !in.take(2, times))
                return false;
            repeated = lengths[i - 1];
            times += 3;
        } else if (symbol == 17) {
            if (!in.take(3, times))
                return false;
            times += 3;
        } else {
            if (!in.take(7, times))
                return false;
            times += 11;
        }
        if (i + times > total)
            return false;
        for (; times > 0; --times)
            lengths[i++] = repeated;
    }
    // Without a code for end-of-block the block could never finish. Distance lengths may all be 0,
    // which is enough for a block of literals only.
    return lengths[endOfBlock] != 0 && literals.build(lengths, static_cast<int>(literalCount)) &&
           distances.build(lengths + literalCount, static_cast<int>(distanceCount));
}

const HuffmanCode &fixedLiterals()
{
    static const HuffmanCode code = [] {
        uint8_t lengths[literalSymbols];
        for (int s = 0; s < literalSymbols; ++s)
            lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        HuffmanCode built;
        built.build(lengths, literalSymbols);
        return built;
    }();
    return code;
}

const HuffmanCode &fixedDistances()
{
    // Only 30 of the 32 five-bit codes get a symbol; decode fails on the other two.
    static const HuffmanCode code = [] {
        uint8_t lengths[distanceSymbols];
        for (uint8_t &length : lengths)
            length = 5;
        HuffmanCode built;
        built.build(lengths, distanceSymbols);
        return built;
    }();
    return code;
}

// The codes of one compressed block up to its end-of-block code; adds the
// bytes they stand for to produced. A distance past the bytes produced so
// far is refused: each piece is compressed on its own.
bool passCodes(BitReader &in, const HuffmanCode &literals, const HuffmanCode &distances, uint64_t limit,
               uint64_t &produced)
{
    for (;;) {
        int symbol = 0;
        if (!literals.decode(in, symbol))
            return false;
        if (symbol < endOfBlock) {
            ++produced;
        } else if (symbol == endOfBlock) {
            return true;
        } else {
            symbol -= 257;
            if (symbol >= 29)
                return false;
            uint32_t extra = 0;
            if (!in.take(lengthExtra[symbol], extra))
                return false;
            // Computed before the distance is read, because extra is used again for the distance's
            // own bits.
            const uint32_t length = lengthBase[symbol] + extra;
            int code = 0;
            if (!distances.decode(in, code) || code >= distanceSymbols ||
                !in.take(distanceExtra[code], extra))
                return false;
            if (distanceBase[code] + extra > produced)
                return false;
            produced += length;
        }
        // Checked after every symbol, so data that stands for too much stops the walk early
        // instead of being decoded to its end.
        if (produced > limit)
            return false;
    }
}

} // namespace

bool findFinalBlock(const uint8_t *data, size_t size, size_t plain, uint64_t &finalHeader, uint64_t &end)
{
    BitReader in(data, size);
    HuffmanCode literals;
    HuffmanCode distances;
    uint64_t produced = 0;
    for (;;) {
        // Taken before the header bits are read, so it points at the final-block flag itself.
        const uint64_t header = in.position();
        uint32_t final = 0;
        uint32_t type = 0;
        if (!in.take(1, final) || !in.take(2, type))
            return false;
        if (type == 0) {
            uint32_t length = 0;
            uint32_t complement = 0;
            // A stored block starts its length at a byte boundary and follows it with the
            // complement: length 5 needs 0xFFFA.
            if (!in.skipToByteAndBytes(0) || !in.take(16, length) || !in.take(16, complement) ||
                (length ^ 0xffffu) != complement || !in.skipToByteAndBytes(length))
                return false;
            produced += length;
        } else if (type == 1) {
            if (!passCodes(in, fixedLiterals(), fixedDistances(), plain, produced))
                return false;
        } else if (type == 2) {
            if (!readDynamicCodes(in, literals, distances) ||
                !passCodes(in, literals, distances, plain, produced))
                return false;
        } else {
            return false;
        }
        // Both positions are set even when the byte count then proves wrong, so they count only if
        // the result is true. An empty piece of one fixed block gives header 0 and end 10: three
        // header bits and a seven-bit end-of-block code.
        if (final != 0) {
            finalHeader = header;
            end = in.position();
            return produced == plain;
        }
    }
}
