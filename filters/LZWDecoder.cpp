#include "filters/LZWDecoder.h"

#include <new>

bool LZWDecoder::init(const unsigned char *data, int64_t bitCount)
{
    table.reset(new (std::nothrow) Entry[tableSize]);
    if (!table)
        return false;
    for (int code = 0; code < 256; ++code)
        table[code] = Entry{static_cast<uint8_t>(code), 1, -2};
    table[clearCode] = Entry{0xCD, 0, -2};
    table[endCode] = Entry{0xCD, 0, -2};
    reset();
    bitsLeft = (data != nullptr && bitCount > 0) ? bitCount : 0;
    input = data;
    bitIndex = 8;
    previousCode = 0;
    previousFirst = 0;
    pending = false;
    chainStart = true;
    return true;
}

void LZWDecoder::reset()
{
    for (int code = 258; code < tableSize; ++code)
        table[code] = Entry{0xCD, 0, -2};
    nextCode = 258;
    codeWidth = 9;
}

bool LZWDecoder::readCode(uint16_t &code)
{
    if (bitsLeft < codeWidth)
        return false;
    uint32_t value = 0;
    int need = codeWidth;
    while (need > 0) {
        const int take = need < bitIndex ? need : bitIndex;
        value = (value << take) | ((static_cast<uint32_t>(*input) >> (bitIndex - take)) & ((1u << take) - 1));
        bitIndex = static_cast<uint8_t>(bitIndex - take);
        need -= take;
        if (bitIndex == 0) {
            bitIndex = 8;
            ++input;
        }
    }
    bitsLeft -= codeWidth;
    code = static_cast<uint16_t>(value);
    return true;
}

uint8_t LZWDecoder::firstByte(uint16_t code) const
{
    int current = code;
    while (table[current].prefix != -2)
        current = table[current].prefix;
    return table[current].lastByte;
}

void LZWDecoder::addEntry(uint16_t prefixCode, uint8_t last)
{
    // A full table stays as it is until the next clear code.
    if (nextCode >= tableSize)
        return;
    table[nextCode] =
        Entry{last, static_cast<uint16_t>(table[prefixCode].length + 1), static_cast<int16_t>(prefixCode)};
    ++nextCode;
    if (nextCode == 511 || nextCode == 1023 || nextCode == 2047)
        ++codeWidth;
}

void LZWDecoder::writeString(uint16_t code, unsigned char *&output, int32_t &room) const
{
    // Back to front along the prefix chain; the chain of an entry of length L
    // has exactly L links, so the loop is bounded by the room checked before.
    const int32_t length = table[code].length;
    int current = code;
    for (int32_t i = length - 1; i >= 0; --i) {
        output[i] = table[current].lastByte;
        current = table[current].prefix;
    }
    output += length;
    room -= length;
}

int32_t LZWDecoder::unreadBytes() const
{
    // Never 0 here: 0 would tell the caller the data has ended while a string
    // is still waiting to be written.
    const int64_t bytes = bitsLeft / 8;
    return bytes > 0 ? static_cast<int32_t>(bytes) : 1;
}

int32_t LZWDecoder::decodeStep(unsigned char *output, int32_t &room)
{
    if (!table || output == nullptr)
        return 0;
    if (pending) {
        if (table[previousCode].length >= room)
            return unreadBytes();
        writeString(previousCode, output, room);
        pending = false;
    }
    for (;;) {
        uint16_t code = 0;
        // Input that ends without an end-of-data code ends the data.
        if (!readCode(code) || code == endCode)
            return 0;
        if (code == clearCode) {
            reset();
            chainStart = true;
            continue;
        }
        if (chainStart) {
            // Only a single byte can follow a clear code; anything else is corrupt.
            if (code > 255)
                return 0;
            chainStart = false;
            previousCode = code;
            previousFirst = static_cast<uint8_t>(code);
            if (room == 0) {
                pending = true;
                return unreadBytes();
            }
            *output++ = static_cast<uint8_t>(code);
            --room;
            continue;
        }

        const bool defined = table[code].length > 0;
        // Besides defined codes, only the entry about to be defined may appear
        // (its string is the previous string plus that string's first byte).
        if (!defined && code != nextCode)
            return 0;
        const int32_t length = defined ? table[code].length : table[previousCode].length + 1;
        if (length >= room) {
            const uint8_t first = defined ? firstByte(code) : previousFirst;
            addEntry(previousCode, first);
            previousCode = code;
            previousFirst = first;
            pending = true;
            return unreadBytes();
        }
        if (defined) {
            unsigned char *start = output;
            writeString(code, output, room);
            addEntry(previousCode, *start);
            previousFirst = *start;
        } else {
            addEntry(previousCode, previousFirst);
            writeString(code, output, room);
        }
        previousCode = code;
    }
}
