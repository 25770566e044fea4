#include "filters/LZWDecoder.h"

#include <cstring>
#include <new>

bool LZWDecoder::init(const unsigned char *data, int64_t bitCount)
{
    table.reset(new (std::nothrow) Entry[tableSize]);
    uniform.reset(new (std::nothrow) uint8_t[tableSize]);
    if (!table || !uniform)
        return false;
    for (int code = 0; code < 256; ++code) {
        table[code] = Entry{static_cast<uint8_t>(code), 1, -2};
        uniform[code] = 1;
    }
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

// The decoder's running state, held in locals while a step runs: output bytes
// are written through unsigned char pointers, which the compiler must assume
// may alias the decoder's fields.
struct StepState {
    LZWDecoder::Entry *table;
    uint8_t *uniform;
    uint16_t nextCode;
    uint16_t codeWidth;
    int64_t bitsLeft;
    const unsigned char *input;
    const unsigned char *inputEnd;
    uint64_t bitBuffer;
    int bitsBuffered;

    bool readCode(uint16_t &code)
    {
        if (bitsLeft < codeWidth)
            return false;
        if (bitsBuffered < codeWidth) {
            while (bitsBuffered <= 56 && input < inputEnd) {
                bitBuffer = (bitBuffer << 8) | *input++;
                bitsBuffered += 8;
            }
        }
        bitsBuffered -= codeWidth;
        bitsLeft -= codeWidth;
        code = static_cast<uint16_t>((bitBuffer >> bitsBuffered) & ((1u << codeWidth) - 1));
        return true;
    }

    // Defines the entry nextCode as the string of prefixCode followed by last.
    // A full table stays as it is until the next clear code.
    void addEntry(uint16_t prefixCode, uint8_t last)
    {
        if (nextCode >= LZWDecoder::tableSize)
            return;
        const LZWDecoder::Entry &prefix = table[prefixCode];
        table[nextCode] = LZWDecoder::Entry{last, static_cast<uint16_t>(prefix.length + 1),
                                            static_cast<int16_t>(prefixCode)};
        uniform[nextCode] = static_cast<uint8_t>(uniform[prefixCode] & (prefix.lastByte == last ? 1 : 0));
        ++nextCode;
        if (nextCode == 511 || nextCode == 1023 || nextCode == 2047)
            ++codeWidth;
    }

    uint8_t firstByte(int code) const
    {
        while (table[code].prefix != -2)
            code = table[code].prefix;
        return table[code].lastByte;
    }

    // Writes the string of code back to front along its prefix chain and
    // returns its first byte. The chain of an entry of length L has exactly L
    // links, so the loop stays inside the L bytes the caller has checked to fit.
    uint8_t writeString(int code, unsigned char *output) const
    {
        const int32_t length = table[code].length;
        if (uniform[code]) {
            const uint8_t byte = table[code].lastByte;
            if (length >= 32) {
                std::memset(output, byte, static_cast<size_t>(length));
            } else {
                for (int32_t i = 0; i < length; ++i)
                    output[i] = byte;
            }
            return byte;
        }
        uint8_t byte = 0;
        for (unsigned char *p = output + length; p != output;) {
            byte = table[code].lastByte;
            *--p = byte;
            code = table[code].prefix;
        }
        return byte;
    }
};

} // namespace

int32_t LZWDecoder::decodeStep(unsigned char *output, int32_t &room)
{
    if (!table || output == nullptr)
        return 0;
    StepState s{table.get(), uniform.get(), nextCode,  codeWidth,   bitsLeft,
                input,       inputEnd,      bitBuffer, bitsBuffered};
    unsigned char *out = output;
    int32_t left = room;
    uint16_t previous = previousCode;
    uint8_t first = previousFirst;
    bool waiting = pending;
    bool fresh = chainStart;
    bool needRoom = false;

    if (waiting) {
        const int32_t length = s.table[previous].length;
        if (length >= left) {
            needRoom = true;
        } else {
            s.writeString(previous, out);
            out += length;
            left -= length;
            waiting = false;
        }
    }
    while (!needRoom) {
        uint16_t code = 0;
        // Input that ends without an end-of-data code ends the data.
        if (!s.readCode(code) || code == endCode)
            break;
        if (code == clearCode) {
            s.nextCode = 258;
            s.codeWidth = 9;
            fresh = true;
            continue;
        }
        if (fresh) {
            // Only a single byte can follow a clear code; anything else is corrupt.
            if (code > 255)
                break;
            fresh = false;
            previous = code;
            first = static_cast<uint8_t>(code);
            if (left == 0) {
                waiting = true;
                needRoom = true;
                break;
            }
            *out++ = static_cast<uint8_t>(code);
            --left;
            continue;
        }

        // Besides defined codes, only the entry about to be defined may appear
        // (its string is the previous string plus that string's first byte).
        const bool defined = code < s.nextCode;
        if (!defined && code != s.nextCode)
            break;
        const int32_t length = defined ? s.table[code].length : s.table[previous].length + 1;
        if (length >= left) {
            if (defined)
                first = s.firstByte(code);
            s.addEntry(previous, first);
            previous = code;
            waiting = true;
            needRoom = true;
            break;
        }
        if (defined) {
            first = s.writeString(code, out);
            s.addEntry(previous, first);
        } else {
            s.addEntry(previous, first);
            s.writeString(code, out);
        }
        out += length;
        left -= length;
        previous = code;
    }

    nextCode = s.nextCode;
    codeWidth = s.codeWidth;
    bitsLeft = s.bitsLeft;
    input = s.input;
    bitBuffer = s.bitBuffer;
    bitsBuffered = s.bitsBuffered;
    previousCode = previous;
    previousFirst = first;
    pending = waiting;
    chainStart = fresh;
    room = left;
    return needRoom ? unreadBytes() : 0;
}
