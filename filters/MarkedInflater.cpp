#include "filters/MarkedInflater.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace
{

constexpr size_t historyBytes = markedHistoryBytes;
// Room kept past the output's end: a match of up to 258 bytes is copied
// eight bytes at a time, and may write up to seven bytes past itself.
constexpr size_t slack = 258 + 16;

// Bits of the input, low bit first, in a 64-bit buffer refilled eight bytes
// at a time. The bits in the buffer above count_ are always the input's next
// bits (or zeros), so a refill that ORs a whole word in changes nothing it
// overlaps. Past the input's end it reads zeros, which it counts.
class Bits
{
  public:
    Bits(const MarkedInput &input, uint64_t startBit)
        : begin_(input.first), in_(input.first + (startBit >> 3)), end_(input.first + input.firstSize),
          second_(input.second), secondSize_(input.secondSize),
          totalBits_((uint64_t{input.firstSize} + input.secondSize) * 8)
    {
        refill();
        drop(static_cast<unsigned>(startBit & 7));
    }

    // At least 56 bits in the buffer.
    void refill()
    {
        if (static_cast<size_t>(end_ - in_) >= 8) {
            uint64_t word = 0;
            std::memcpy(&word, in_, 8);
            buffer_ |= word << count_;
            in_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        slowRefill();
    }
    uint64_t peek() const { return buffer_; }
    void drop(unsigned count)
    {
        buffer_ >>= count;
        count_ -= count;
    }
    // The next count (at most 32) bits; there must be that many.
    uint32_t take(unsigned count)
    {
        const auto value = static_cast<uint32_t>(buffer_ & ((uint64_t{1} << count) - 1));
        drop(count);
        return value;
    }
    // Drops the bits up to the next byte boundary.
    void align() { drop(count_ & 7); }
    // Where the next bit is, in bits from the low bit of the first byte.
    uint64_t position() const
    {
        const uint64_t bytes = static_cast<uint64_t>(in_ - begin_) + base_ + phantom_;
        return bytes * 8 - count_;
    }
    // The bits read so far run past the input's end.
    bool overrun() const { return position() > totalBits_; }
    // Far enough past the end that whatever is decoded now is not data.
    bool exhausted() const { return phantom_ > 8; }

  private:
    void slowRefill()
    {
        while (count_ < 56) {
            if (in_ == end_) {
                if (second_ != nullptr && secondSize_ > 0) {
                    base_ = static_cast<uint64_t>(end_ - begin_);
                    begin_ = in_ = second_;
                    end_ = second_ + secondSize_;
                    second_ = nullptr;
                    continue;
                }
                ++phantom_;
                count_ += 8;
                continue;
            }
            buffer_ |= uint64_t{*in_++} << count_;
            count_ += 8;
        }
    }

    const unsigned char *begin_;
    const unsigned char *in_;
    const unsigned char *end_;
    const unsigned char *second_;
    size_t secondSize_;
    uint64_t totalBits_;
    uint64_t base_ = 0; // bytes of the input before begin_
    uint64_t phantom_ = 0;
    uint64_t buffer_ = 0;
    unsigned count_ = 0;
};

// A decoding table entry: the bits its code takes (after the root bits, in
// a subtable), what it means, extra bits to read, and a value: a literal, a
// base length or distance, or where a subtable starts (whose bits the extra
// field then holds).
enum Kind : uint32_t { literal, length, endOfBlock, distance, subtable, invalid };

constexpr uint32_t entry(uint32_t value, uint32_t extra, Kind kind, uint32_t bits)
{
    return value << 16 | extra << 12 | uint32_t{kind} << 8 | bits;
}
unsigned entryBits(uint32_t e)
{
    return e & 0xff;
}
Kind entryKind(uint32_t e)
{
    return static_cast<Kind>((e >> 8) & 0xf);
}
unsigned entryExtra(uint32_t e)
{
    return (e >> 12) & 0xf;
}
unsigned entryValue(uint32_t e)
{
    return e >> 16;
}

constexpr std::array<uint16_t, 29> lengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                 15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> distanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> distanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

enum class Code { codeLengths, literals, distances };

uint32_t meaning(Code code, unsigned symbol, uint32_t bits)
{
    switch (code) {
    case Code::codeLengths:
        return entry(symbol, 0, literal, bits);
    case Code::literals:
        if (symbol < 256)
            return entry(symbol, 0, literal, bits);
        if (symbol == 256)
            return entry(0, 0, endOfBlock, bits);
        if (symbol < 286)
            return entry(lengthBase[symbol - 257], lengthExtra[symbol - 257], length, bits);
        return entry(0, 0, invalid, bits);
    case Code::distances:
        if (symbol < 30)
            return entry(distanceBase[symbol], distanceExtra[symbol], distance, bits);
        return entry(0, 0, invalid, bits);
    }
    return entry(0, 0, invalid, bits);
}

uint32_t reversed(uint32_t code, unsigned bits)
{
    uint32_t turned = 0;
    for (unsigned i = 0; i < bits; ++i) {
        turned = (turned << 1) | (code & 1);
        code >>= 1;
    }
    return turned;
}

constexpr unsigned literalRootBits = 10;
constexpr unsigned distanceRootBits = 8;
constexpr unsigned codeLengthRootBits = 7;
// Larger than the most a code of 288 (or 32) symbols of up to 15 bits takes
// with these roots; a build that would need more fails.
constexpr size_t literalTableSize = 2048;
constexpr size_t distanceTableSize = 1024;

// The decoding table of the prefix code with these code lengths (0 for an
// unused symbol): a root table indexed by rootBits bits, and subtables for
// longer codes. False where zlib builds no code: over-subscribed, or
// incomplete but for one code of one bit, or a code-length code incomplete
// at all; no code at all only for distances.
bool build(const unsigned char *lengths, unsigned count, Code code, unsigned rootBits, uint32_t *table,
           size_t tableSize)
{
    std::array<unsigned, 16> perLength{};
    for (unsigned i = 0; i < count; ++i)
        ++perLength[lengths[i]];
    perLength[0] = 0;
    unsigned longest = 0;
    for (unsigned l = 1; l <= 15; ++l) {
        if (perLength[l] != 0)
            longest = l;
    }
    const size_t rootSize = size_t(1) << rootBits;
    if (longest == 0) {
        std::fill(table, table + rootSize, entry(0, 0, invalid, 0));
        return code == Code::distances;
    }
    if (code == Code::codeLengths && longest > rootBits)
        return false;
    int left = 1;
    for (unsigned l = 1; l <= 15; ++l) {
        left = left * 2 - static_cast<int>(perLength[l]);
        if (left < 0)
            return false;
    }
    if (left > 0 && (code == Code::codeLengths || longest != 1))
        return false;
    // Only a code of one bit leaves entries unfilled.
    if (left > 0)
        std::fill(table, table + rootSize, entry(0, 0, invalid, 0));

    // The symbols in canonical order, and the first code of each length.
    std::array<unsigned, 17> offset{};
    for (unsigned l = 1; l <= 15; ++l)
        offset[l + 1] = offset[l] + perLength[l];
    const unsigned symbols = offset[16];
    std::array<uint16_t, 288> sorted{};
    for (unsigned i = 0; i < count; ++i) {
        if (lengths[i] != 0)
            sorted[offset[lengths[i]]++] = static_cast<uint16_t>(i);
    }
    std::array<uint32_t, 16> next{};
    uint32_t first = 0;
    for (unsigned l = 1; l <= 15; ++l) {
        first = (first + perLength[l - 1]) << 1;
        next[l] = first;
    }

    std::array<unsigned, 16> remaining = perLength;
    size_t used = rootSize;
    uint32_t prefixNow = UINT32_MAX;
    size_t subStart = 0;
    unsigned subBits = 0;
    for (unsigned k = 0; k < symbols; ++k) {
        const unsigned symbol = sorted[k];
        const unsigned bits = lengths[symbol];
        const uint32_t turned = reversed(next[bits]++, bits);
        if (bits <= rootBits) {
            const uint32_t e = meaning(code, symbol, bits);
            for (size_t i = turned; i < rootSize; i += size_t(1) << bits)
                table[i] = e;
        } else {
            const uint32_t prefix = turned & static_cast<uint32_t>(rootSize - 1);
            if (prefix != prefixNow) {
                // A subtable as wide as the codes that share this prefix need.
                unsigned wide = bits - rootBits;
                int room = 1 << wide;
                while (wide + rootBits < longest) {
                    room -= static_cast<int>(remaining[wide + rootBits]);
                    if (room <= 0)
                        break;
                    ++wide;
                    room <<= 1;
                }
                subStart = used;
                subBits = wide;
                used += size_t(1) << wide;
                if (used > tableSize)
                    return false;
                std::fill(table + subStart, table + used, entry(0, 0, invalid, 0));
                table[prefix] = entry(static_cast<uint32_t>(subStart), wide, subtable, rootBits);
                prefixNow = prefix;
            }
            const uint32_t e = meaning(code, symbol, bits - rootBits);
            for (size_t i = turned >> rootBits; i < (size_t(1) << subBits);
                 i += size_t(1) << (bits - rootBits))
                table[subStart + i] = e;
        }
        --remaining[bits];
    }
    return true;
}

struct Tables {
    std::array<uint32_t, literalTableSize> literals;
    std::array<uint32_t, distanceTableSize> distances;
};

const Tables &fixedTables()
{
    static const Tables fixed = [] {
        Tables made{};
        std::array<unsigned char, 288> lengths{};
        std::fill(lengths.begin(), lengths.begin() + 144, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        std::fill(lengths.begin() + 280, lengths.end(), 8);
        build(lengths.data(), 288, Code::literals, literalRootBits, made.literals.data(), literalTableSize);
        std::array<unsigned char, 32> distances{};
        distances.fill(5);
        build(distances.data(), 32, Code::distances, distanceRootBits, made.distances.data(),
              distanceTableSize);
        return made;
    }();
    return fixed;
}

// The order in which a dynamic header gives the code-length code's lengths.
constexpr std::array<unsigned char, 19> codeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// Reads a dynamic block's header into tables; false where zlib would fail it.
bool readDynamicHeader(Bits &bits, Tables &tables)
{
    bits.refill();
    const unsigned literals = bits.take(5) + 257;
    const unsigned distances = bits.take(5) + 1;
    const unsigned codeLengths = bits.take(4) + 4;
    if (literals > 286 || distances > 30)
        return false;
    std::array<unsigned char, 19> lengths{};
    for (unsigned i = 0; i < codeLengths; ++i) {
        bits.refill();
        lengths[codeLengthOrder[i]] = static_cast<unsigned char>(bits.take(3));
    }
    std::array<uint32_t, size_t(1) << codeLengthRootBits> lengthTable{};
    if (!build(lengths.data(), 19, Code::codeLengths, codeLengthRootBits, lengthTable.data(),
               lengthTable.size()))
        return false;

    std::array<unsigned char, 286 + 30> codes{};
    const unsigned total = literals + distances;
    unsigned filled = 0;
    while (filled < total) {
        if (bits.exhausted())
            return false;
        bits.refill();
        const uint32_t e = lengthTable[bits.peek() & ((1u << codeLengthRootBits) - 1)];
        if (entryKind(e) != literal)
            return false;
        bits.drop(entryBits(e));
        const unsigned symbol = entryValue(e);
        if (symbol < 16) {
            codes[filled++] = static_cast<unsigned char>(symbol);
            continue;
        }
        unsigned repeat = 0;
        unsigned char value = 0;
        if (symbol == 16) {
            if (filled == 0)
                return false;
            value = codes[filled - 1];
            repeat = 3 + bits.take(2);
        } else if (symbol == 17) {
            repeat = 3 + bits.take(3);
        } else {
            repeat = 11 + bits.take(7);
        }
        if (filled + repeat > total)
            return false;
        std::memset(codes.data() + filled, value, repeat);
        filled += repeat;
    }
    if (codes[256] == 0)
        return false;
    return build(codes.data(), literals, Code::literals, literalRootBits, tables.literals.data(),
                 literalTableSize) &&
           build(codes.data() + literals, distances, Code::distances, distanceRootBits,
                 tables.distances.data(), distanceTableSize);
}

enum class Status { ended, fault, full, single };

// The outputs being written, and where.
struct Writing {
    MarkedBuffer &one;
    MarkedBuffer &two;
    size_t at = historyBytes;
    // One past the last byte that may copy a history byte.
    size_t lastMark = historyBytes;
    size_t most;

    // Room for count more bytes and the slack after them, in both outputs
    // while both are written.
    bool room(size_t count, bool both)
    {
        if (at + count > most)
            return false;
        const size_t wanted = at + count + slack;
        if (wanted <= one.capacity && (!both || wanted <= two.capacity))
            return true;
        const size_t next = std::min(std::max(wanted, one.capacity + one.capacity / 2), most + slack);
        return grow(one, next) && (!both || grow(two, next));
    }
    static bool grow(MarkedBuffer &buffer, size_t wanted)
    {
        if (wanted <= buffer.capacity)
            return true;
        if (!buffer.bytes.resize(wanted))
            return false;
        buffer.capacity = wanted;
        return true;
    }
};

void copyMatch(unsigned char *to, size_t distance, size_t count)
{
    const unsigned char *from = to - distance;
    if (distance >= 8) {
        unsigned char *const stop = to + count;
        do {
            std::memcpy(to, from, 8);
            to += 8;
            from += 8;
        } while (to < stop);
    } else if (distance == 1) {
        std::memset(to, *from, count);
    } else {
        for (size_t i = 0; i < count; ++i)
            to[i] = from[i];
    }
}

uint32_t lookUp(const uint32_t *table, unsigned rootBits, Bits &bits)
{
    uint32_t e = table[bits.peek() & ((uint64_t{1} << rootBits) - 1)];
    if (entryKind(e) == subtable) {
        bits.drop(rootBits);
        e = table[entryValue(e) + (bits.peek() & ((uint64_t{1} << entryExtra(e)) - 1))];
    }
    bits.drop(entryBits(e));
    return e;
}

// Decodes a Huffman block's codes to its end. Both outputs are written while
// Both; it returns single once 32 KiB in a row copy no history byte. It works
// on copies of the reader and the output's place, which the bytes it writes
// cannot alias, and hands them back when it returns.
template <bool Both> Status decodeCodes(Bits &reader, const Tables &tables, Writing &w)
{
    Bits bits = reader;
    unsigned char *one = w.one.bytes.get();
    unsigned char *two = w.two.bytes.get();
    size_t at = w.at;
    size_t lastMark = w.lastMark;
    size_t end = 0; // the output's place may go up to here before room is made
    const auto handBack = [&](Status status) {
        reader = bits;
        w.at = at;
        w.lastMark = lastMark;
        return status;
    };
    for (;;) {
        if constexpr (Both) {
            if (at - lastMark >= historyBytes)
                return handBack(Status::single);
        }
        if (at + 258 > end) {
            w.at = at;
            if (!w.room(258, Both))
                return handBack(Status::full);
            one = w.one.bytes.get();
            two = w.two.bytes.get();
            end =
                std::min((Both ? std::min(w.one.capacity, w.two.capacity) : w.one.capacity) - slack, w.most);
        }
        if (bits.exhausted())
            return handBack(Status::fault);
        bits.refill();
        const uint32_t e = lookUp(tables.literals.data(), literalRootBits, bits);
        const Kind kind = entryKind(e);
        if (kind == literal) {
            one[at] = static_cast<unsigned char>(entryValue(e));
            if constexpr (Both)
                two[at] = static_cast<unsigned char>(entryValue(e));
            ++at;
            continue;
        }
        if (kind == endOfBlock)
            return handBack(Status::ended);
        if (kind != length)
            return handBack(Status::fault);
        const size_t count = entryValue(e) + bits.take(entryExtra(e));
        const uint32_t d = lookUp(tables.distances.data(), distanceRootBits, bits);
        if (entryKind(d) != distance)
            return handBack(Status::fault);
        const size_t back = entryValue(d) + bits.take(entryExtra(d));
        if (back > at)
            return handBack(Status::fault);
        copyMatch(one + at, back, count);
        if constexpr (Both) {
            copyMatch(two + at, back, count);
            const size_t from = at - back;
            if (from < lastMark)
                lastMark = at + (back < count ? count : std::min(count, lastMark - from));
        }
        at += count;
    }
}

Status decodeStored(Bits &bits, Writing &w, bool both)
{
    bits.align();
    bits.refill();
    const uint32_t count = bits.take(16);
    const uint32_t check = bits.take(16);
    if (count != (~check & 0xffff))
        return Status::fault;
    if (!w.room(count, both))
        return Status::full;
    for (uint32_t i = 0; i < count; ++i) {
        if ((i & 3) == 0) {
            if (bits.exhausted())
                return Status::fault;
            bits.refill();
        }
        const auto byte = static_cast<unsigned char>(bits.take(8));
        w.one.bytes[w.at] = byte;
        if (both)
            w.two.bytes[w.at] = byte;
        ++w.at;
    }
    return Status::ended;
}

} // namespace

MarkedInflation inflateMarked(const MarkedInput &input, uint64_t startBit, uint64_t stopBit,
                              size_t mostOutput, MarkedBuffer &one, MarkedBuffer &two,
                              const std::atomic<bool> &cancelled)
{
    MarkedInflation result;
    if (input.first == nullptr || startBit >= uint64_t{input.firstSize} * 8)
        return result;
    Writing w{one, two, historyBytes, historyBytes, historyBytes + mostOutput};
    if (!w.room(0, true))
        return result;
    for (size_t i = 0; i < historyBytes; ++i) {
        one.bytes[i] = firstMark(i);
        two.bytes[i] = secondMark(i);
    }
    Bits bits(input, startBit);
    auto dynamic = std::make_unique<Tables>();
    bool both = true;
    for (;;) {
        if (cancelled.load(std::memory_order_relaxed))
            return MarkedInflation();
        bits.refill();
        const bool last = bits.take(1) != 0;
        const uint32_t type = bits.take(2);
        Status status = Status::fault;
        if (type == 0) {
            status = decodeStored(bits, w, both);
        } else if (type == 1 || type == 2) {
            const Tables *tables = &fixedTables();
            if (type == 2) {
                if (!readDynamicHeader(bits, *dynamic))
                    break;
                tables = dynamic.get();
            }
            status = both ? decodeCodes<true>(bits, *tables, w) : decodeCodes<false>(bits, *tables, w);
            if (status == Status::single) {
                both = false;
                status = decodeCodes<false>(bits, *tables, w);
            }
        }
        if (status != Status::ended || bits.overrun())
            break;
        if (both && w.at - w.lastMark >= historyBytes)
            both = false;
        result.usable = true;
        result.length = w.at - historyBytes;
        result.marked = std::min(w.lastMark, w.at) - historyBytes;
        result.endBit = bits.position();
        if (last) {
            result.final = true;
            break;
        }
        if (result.endBit >= stopBit)
            break;
    }
    return result;
}

bool readsDynamicHeader(const unsigned char *data, size_t length, uint64_t bit)
{
    if (data == nullptr || bit + 3 > uint64_t{length} * 8)
        return false;
    MarkedInput input;
    input.first = data;
    input.firstSize = length;
    Bits bits(input, bit);
    // BFINAL, then BTYPE 2.
    if ((bits.take(3) >> 1) != 2)
        return false;
    Tables tables;
    return readDynamicHeader(bits, tables) && !bits.overrun();
}
