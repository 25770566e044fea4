#include "filters/LZWDecoder.h"

#include <bit>
#include <cstring>
#include <new>

bool LZWDecoder::init(const unsigned char *data, int64_t bitCount)
{
    table.reset(new (std::nothrow) Entry[tableSize]);
    starts.reset(new (std::nothrow) int32_t[tableSize]());
    if (!table || !starts)
        return false;
    for (int code = 0; code < 256; ++code)
        table[code] = Entry{static_cast<uint8_t>(code), 1, -2};
    for (int code = clearCode; code < tableSize; ++code)
        table[code] = Entry{0xCD, 0, -2};
    reset();
    bitsLeft = (data != nullptr && bitCount > 0) ? bitCount : 0;
    input = data;
    inputEnd = data + (bitsLeft + 7) / 8;
    bitBuffer = 0;
    bitsBuffered = 0;
    previousCode = 0;
    previousFirst = 0;
    pending = false;
    chainStart = true;
    ended = false;
    return true;
}

void LZWDecoder::reset()
{
    // Entries from nextCode up count as undefined whatever they hold, so they
    // are cleared only once, by init.
    nextCode = 258;
    codeWidth = 9;
}

int32_t LZWDecoder::unreadBytes() const
{
    // Never 0 here: 0 would tell the caller the data has ended while a string
    // is still waiting to be written.
    const int64_t bytes = bitsLeft / 8;
    return bytes > 0 ? static_cast<int32_t>(bytes) : 1;
}

namespace
{

using Entry = LZWDecoder::Entry;

inline uint64_t loadBigEndian64(const unsigned char *p)
{
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::little)
        value = __builtin_bswap64(value);
    return value;
}

// The table size at which codes of the given width become one bit wider:
// with early change codes are 10 bits wide from 511 entries on, 11 from 1023
// and 12 from 2047; without it from 512, 1024 and 2048.
constexpr uint32_t nextWidthStep(int width, uint32_t early)
{
    return width < 12 ? (1u << width) - early : UINT32_MAX;
}

// Writes the string of code back to front along its prefix chain. The chain
// of an entry of length L has exactly L links, so the loop stays inside the
// L bytes the caller has checked to fit.
inline void writeChain(const Entry *table, int code, unsigned char *output, int32_t length)
{
    for (unsigned char *p = output + length; p != output;) {
        *--p = table[code].lastByte;
        code = table[code].prefix;
    }
}

inline uint8_t firstByte(const Entry *table, int code)
{
    while (table[code].prefix != -2)
        code = table[code].prefix;
    return table[code].lastByte;
}

// Copies length bytes from source to destination, where source + length <=
// destination: the string was written earlier in the same output. With slack
// bytes of room behind the string it copies whole 16-byte blocks; the bytes
// past the string are overwritten by the strings that follow. Each block is
// loaded whole before it is stored, and the bytes a block takes from the
// string are all in place before the copy starts, so a source that lies
// closer than 16 bytes before the destination needs no care.
inline void copyString(unsigned char *destination, const unsigned char *source, int32_t length, int64_t slack)
{
    if (slack >= 16) {
        for (;;) {
            // Through a temporary: the two blocks may overlap, which memcpy does not allow.
            unsigned char block[16];
            std::memcpy(block, source, 16);
            std::memcpy(destination, block, 16);
            if (length <= 16)
                return;
            destination += 16;
            source += 16;
            length -= 16;
        }
    }
    std::memcpy(destination, source, static_cast<size_t>(length));
}

} // namespace

int32_t LZWDecoder::decodeStep(unsigned char *output, int32_t &room)
{
    if (!table || output == nullptr || ended) {
        ended = true;
        return 0;
    }
    // The state lives in locals while the step runs: output bytes are written
    // through unsigned char pointers, which the compiler must assume may alias
    // the decoder's fields.
    Entry *const entries = table.get();
    int32_t *const entryStarts = starts.get();
    unsigned char *const base = output;
    unsigned char *const end = output + (room > 0 ? room : 0);
    unsigned char *out = output;
    uint32_t next = nextCode;
    int width = codeWidth;
    int64_t bits = bitsLeft;
    const unsigned char *in = input;
    const unsigned char *const inEnd = inputEnd;
    uint64_t buffer = bitBuffer;
    int buffered = bitsBuffered;
    uint32_t previous = previousCode;
    uint8_t first = previousFirst;
    bool waiting = pending;
    bool fresh = chainStart;
    bool needRoom = false;
    // Codes from known up were defined during this call, and with them their
    // starts; previousStart is where the string of previous begins.
    uint32_t known = next;
    int32_t previousStart = 0;
    // The length of previous's string.
    int32_t previousLength = entries[previous].length;
    // The table size at which codes become one bit wider.
    const uint32_t early = earlyChange ? 1 : 0;
    uint32_t widthStep = nextWidthStep(width, early);

    // Defines the entry next as the string of previous followed by last,
    // found in the output at previousStart. A full table stays as it is until
    // the next clear code.
    auto addEntry = [&](uint8_t last) {
        if (next >= LZWDecoder::tableSize)
            return;
        entries[next] =
            Entry{last, static_cast<uint16_t>(previousLength + 1), static_cast<int16_t>(previous)};
        entryStarts[next] = previousStart;
        ++next;
        if (next == widthStep) {
            ++width;
            widthStep = nextWidthStep(width, early);
        }
    };

    if (waiting) {
        const int32_t length = entries[previous].length;
        if (length >= end - out) {
            needRoom = true;
        } else {
            writeChain(entries, static_cast<int>(previous), out, length);
            out += length;
            waiting = false;
        }
    }
    // Every call that asks for more room leaves a string waiting, and a call
    // that ends the data sets ended, so when nothing waits here the chain
    // starts afresh: previousStart is set before it is used.

    while (!needRoom) {
        // Refilled before every code while eight bytes remain: a test of the
        // bits buffered would be taken at an unpredictable one code in four.
        if (inEnd - in >= 8) {
            buffer |= loadBigEndian64(in) >> buffered;
            in += (63 - buffered) >> 3;
            buffered |= 56;
        } else if (buffered < width) {
            while (buffered <= 56 && in < inEnd) {
                buffer |= uint64_t(*in++) << (56 - buffered);
                buffered += 8;
            }
        }
        // Input that ends without an end-of-data code ends the data.
        if (bits < width)
            break;
        const uint32_t code = static_cast<uint32_t>(buffer >> (64 - width));
        buffer <<= width;
        buffered -= width;
        bits -= width;
        const int64_t available = end - out;

        if (code >= 258 && code < next) {
            // A defined string (never right after a clear code: then next is 258).
            const int32_t length = entries[code].length;
            if (length >= available) {
                first = firstByte(entries, static_cast<int>(code));
                addEntry(first);
                previous = code;
                waiting = true;
                needRoom = true;
                break;
            }
            if (code >= known) {
                const unsigned char *source = base + entryStarts[code];
                first = source[0];
                copyString(out, source, length, available - length);
            } else {
                writeChain(entries, static_cast<int>(code), out, length);
                first = out[0];
            }
            addEntry(first);
            previousStart = static_cast<int32_t>(out - base);
            previousLength = length;
            out += length;
            previous = code;
        } else if (code < 256) {
            if (fresh) {
                fresh = false;
                previous = code;
                first = static_cast<uint8_t>(code);
                if (available == 0) {
                    waiting = true;
                    needRoom = true;
                    break;
                }
            } else {
                if (available <= 1) {
                    addEntry(static_cast<uint8_t>(code));
                    previous = code;
                    first = static_cast<uint8_t>(code);
                    waiting = true;
                    needRoom = true;
                    break;
                }
                addEntry(static_cast<uint8_t>(code));
                previous = code;
                first = static_cast<uint8_t>(code);
            }
            previousStart = static_cast<int32_t>(out - base);
            previousLength = 1;
            *out++ = static_cast<uint8_t>(code);
        } else if (code == clearCode) {
            next = 258;
            width = 9;
            widthStep = nextWidthStep(width, early);
            known = 258;
            fresh = true;
        } else if (code == next && !fresh) {
            // The entry about to be defined: the previous string followed by
            // its own first byte.
            const int32_t length = previousLength + 1;
            if (length >= available) {
                addEntry(first);
                previous = code;
                waiting = true;
                needRoom = true;
                break;
            }
            addEntry(first);
            copyString(out, base + previousStart, length - 1, available - (length - 1));
            out[length - 1] = first;
            previousStart = static_cast<int32_t>(out - base);
            previousLength = length;
            out += length;
            previous = code;
        } else {
            // The end-of-data code, a code above the next free one, or a
            // string right after a clear code: the data ends.
            break;
        }
    }

    nextCode = static_cast<uint16_t>(next);
    codeWidth = static_cast<uint16_t>(width);
    bitsLeft = bits;
    input = in;
    bitBuffer = buffer;
    bitsBuffered = buffered;
    previousCode = static_cast<uint16_t>(previous);
    previousFirst = first;
    pending = waiting;
    chainStart = fresh;
    room -= static_cast<int32_t>(out - output);
    if (!needRoom) {
        ended = true;
        return 0;
    }
    return unreadBytes();
}
