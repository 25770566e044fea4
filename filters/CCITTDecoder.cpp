#include "filters/CCITTDecoder.h"

#include <cstring>
#include <new>

namespace
{

// readCode/readRun result when the data ends before the code does.
constexpr int32_t outOfData = -100;

// Sets pixels [start, start + count) to the color, and with them the rest of
// the byte holding the last one; later runs overwrite those surplus bits.
// A zero-length run inside a byte colors the rest of that byte.
void fillRun(unsigned char *row, int32_t start, int32_t count, bool black)
{
    const int32_t firstByte = start / 8;
    const int32_t endByte = (start + count + 7) / 8;
    if (firstByte >= endByte)
        return;
    const unsigned char mask = static_cast<unsigned char>(0xFFu >> (start % 8));
    if (black)
        row[firstByte] = static_cast<unsigned char>(row[firstByte] | mask);
    else
        row[firstByte] = static_cast<unsigned char>(row[firstByte] & ~mask);
    if (endByte - firstByte > 1)
        std::memset(row + firstByte + 1, black ? 0xFF : 0x00, static_cast<size_t>(endByte - firstByte - 1));
}

} // namespace

void CCITTDecoder::setup(int32_t columnCount, int32_t kParameter, const unsigned char *data, int32_t length)
{
    columns = columnCount;
    k = kParameter;
    inputStart = data;
    inputLength = length;
    inputEnd = (data != nullptr && length > 0) ? data + length : data;
}

uint32_t CCITTDecoder::peekBits(int count) const
{
    uint32_t word = 0;
    if (inputEnd - input >= 3) {
        word = (uint32_t(input[0]) << 16) | (uint32_t(input[1]) << 8) | uint32_t(input[2]);
    } else {
        for (int i = 0; i < 3; ++i)
            word = (word << 8) | (input + i < inputEnd ? input[i] : 0u);
    }
    return (word >> (16 + bitIndex - count)) & ((1u << count) - 1);
}

int64_t CCITTDecoder::availableBits() const
{
    if (input >= inputEnd)
        return 0;
    return int64_t(inputEnd - input) * 8 - (8 - bitIndex);
}

void CCITTDecoder::skipBits(int count)
{
    const int consumed = 8 - bitIndex + count;
    input += consumed / 8;
    bitIndex = 8 - consumed % 8;
}

int CCITTDecoder::readBit()
{
    if (availableBits() <= 0)
        return -1;
    const int bit = (*input >> (bitIndex - 1)) & 1;
    skipBits(1);
    return bit;
}

int32_t CCITTDecoder::readCode(const CCITTCode *table, int width)
{
    const CCITTCode code = table[peekBits(width)];
    if (code.value == CCITT_ZEROS) {
        // Twelve or more zero bits are fill; the first one bit after them
        // completes an end-of-line code.
        if (availableBits() < 12)
            return outOfData;
        skipBits(12);
        for (;;) {
            const int bit = readBit();
            if (bit < 0)
                return outOfData;
            if (bit == 1)
                return CCITT_END_OF_LINE;
        }
    }
    // Bits past the end read as zeros; a code that needs them is cut off.
    if (code.bits > availableBits())
        return outOfData;
    if (code.value == CCITT_INVALID)
        return CCITT_INVALID;
    skipBits(code.bits);
    return code.value;
}

int32_t CCITTDecoder::readRun(bool white)
{
    const CCITTCode *table = white ? whiteCodes : blackCodes;
    const int width = white ? ccittWhiteBits : ccittBlackBits;
    int32_t total = 0;
    for (;;) {
        const int32_t value = readCode(table, width);
        if (value < 0)
            return value;
        total += value;
        // Make-up codes (64 and more) continue the run; a run already longer
        // than the row can stop here, the caller rejects it.
        if (value < 64 || total > columns)
            return total;
    }
}

bool CCITTDecoder::recordChange(int32_t position)
{
    if (!currentChanges)
        return true;
    // Two slots stay free for the end entries.
    if (changeCount >= changeCapacity - 2)
        return false;
    currentChanges[changeCount++] = position;
    return true;
}

void CCITTDecoder::findReferenceChanges(bool white)
{
    // b1 is the first change of the reference row right of a0 whose index has the
    // parity of a0's color, b2 the change after it. Positions on both rows only
    // grow within a row, so the search resumes near where the last one stopped.
    int32_t index = white ? 0 : 1;
    if (a0 != 0) {
        int32_t hint = referenceIndex - 1;
        if ((hint & 1) != (index & 1))
            ++hint;
        if (hint > index)
            index = hint;
        while (index + 2 < referenceCount && referenceChanges[index] <= a0)
            index += 2;
    }
    referenceIndex = index;
    b1 = referenceChanges[index];
    b2 = index + 1 < referenceCount ? referenceChanges[index + 1] : columns;
}

bool CCITTDecoder::start()
{
    started = true;
    input = inputStart;
    bitIndex = 8;
    whiteCodes = ccittWhiteCodes();
    blackCodes = ccittBlackCodes();
    modeCodes = ccittModeCodes();
    if (k != 0) {
        changeCapacity = columns + 4;
        referenceChanges.reset(new (std::nothrow) int32_t[static_cast<size_t>(changeCapacity)]());
        currentChanges.reset(new (std::nothrow) int32_t[static_cast<size_t>(changeCapacity)]());
        if (!referenceChanges || !currentChanges)
            return false;
        // The imaginary all-white row above the first one.
        referenceChanges[0] = columns;
        referenceChanges[1] = columns;
        referenceCount = 2;
    }
    // Group 3 data opens with an end-of-line code.
    if (k >= 0)
        return readCode(modeCodes, ccittModeBits) == CCITT_END_OF_LINE;
    return true;
}

CCITTDecoder::RowResult CCITTDecoder::decodeOneDimensional(unsigned char *row, int32_t &position)
{
    a0 = 0;
    position = 0;
    changeCount = 0;
    for (;;) {
        const int32_t white = readRun(true);
        if (white == outOfData)
            return ROW_OUT_OF_DATA;
        if (white == CCITT_END_OF_LINE)
            return ROW_ENDED;
        if (white < 0)
            return ROW_FAILED;
        a1 = a0 + white;
        if (a1 > columns)
            return ROW_FAILED;
        fillRun(row, a0, white, false);
        if (!recordChange(a1))
            return ROW_FAILED;
        position = a1;

        const int32_t black = readRun(false);
        if (black == outOfData)
            return ROW_OUT_OF_DATA;
        if (black == CCITT_END_OF_LINE)
            return ROW_ENDED;
        if (black < 0)
            return ROW_FAILED;
        a2 = a1 + black;
        if (a2 > columns)
            return ROW_FAILED;
        fillRun(row, a1, black, true);
        if (!recordChange(a2))
            return ROW_FAILED;
        a0 = a2;
        position = a2;
    }
}

CCITTDecoder::RowResult CCITTDecoder::decodeTwoDimensional(unsigned char *row, int32_t &position)
{
    a0 = 0;
    changeCount = 0;
    referenceIndex = 0;
    bool white = true;
    for (;;) {
        position = a0;
        const int32_t mode = readCode(modeCodes, ccittModeBits);
        if (mode == outOfData)
            return ROW_OUT_OF_DATA;
        if (mode == CCITT_END_OF_LINE)
            return ROW_ENDED;
        if (mode == CCITT_NOT_A_MODE)
            continue;
        if (mode == CCITT_PASS) {
            findReferenceChanges(white);
            if (b2 > columns || b2 < a0)
                return ROW_FAILED;
            fillRun(row, a0, b2 - a0, !white);
            a0 = b2;
        } else if (mode == CCITT_HORIZONTAL) {
            // An end-of-line or invalid code cannot stand for a run length here.
            const int32_t first = readRun(white);
            if (first == outOfData)
                return ROW_OUT_OF_DATA;
            if (first < 0)
                return ROW_FAILED;
            a1 = a0 + first;
            if (a1 > columns)
                return ROW_FAILED;
            const int32_t second = readRun(!white);
            if (second == outOfData)
                return ROW_OUT_OF_DATA;
            if (second < 0)
                return ROW_FAILED;
            a2 = a1 + second;
            if (a2 > columns)
                return ROW_FAILED;
            fillRun(row, a0, first, !white);
            fillRun(row, a1, second, white);
            if (!recordChange(a1) || !recordChange(a2))
                return ROW_FAILED;
            a0 = a2;
        } else if (mode >= 0 && mode <= 6) {
            findReferenceChanges(white);
            a1 = b1 + (mode - CCITT_VERTICAL_0);
            if (a1 > columns || a1 < a0)
                return ROW_FAILED;
            fillRun(row, a0, a1 - a0, !white);
            if (!recordChange(a1))
                return ROW_FAILED;
            a0 = a1;
            white = !white;
        } else {
            return ROW_FAILED;
        }
        // Group 4 rows end where the last run reaches the right edge; Group 3
        // rows only at the next end-of-line code.
        if (k < 0 && a0 == columns) {
            position = columns;
            return ROW_ENDED;
        }
    }
}

bool CCITTDecoder::finishRow(int32_t position, int32_t &rowEnd)
{
    rowEnd = position;
    if (position == columns) {
        if (currentChanges) {
            currentChanges[changeCount] = columns;
            currentChanges[changeCount + 1] = columns;
            referenceCount = changeCount + 2;
            referenceChanges.swap(currentChanges);
            changeCount = 0;
        }
        return true;
    }
    // A row that ends at its first pixel is the end of the data; any other
    // short row is malformed.
    return position == 0;
}

bool CCITTDecoder::decodeRow(unsigned char *output, int32_t &rowEnd, int32_t room)
{
    rowEnd = 0;
    if (failed || columns < 1 || columns > maxColumns || output == nullptr || room < (columns + 7) / 8)
        return false;
    if (!started && !start()) {
        failed = true;
        return false;
    }
    bool twoDimensional = k < 0;
    if (k > 0) {
        const int tag = readBit();
        if (tag < 0)
            return true;
        twoDimensional = tag == 0;
    }
    int32_t position = 0;
    const RowResult result =
        twoDimensional ? decodeTwoDimensional(output, position) : decodeOneDimensional(output, position);
    // Data that runs out keeps a row only when all its pixels were decoded.
    if (result == ROW_OUT_OF_DATA && position != columns)
        position = 0;
    if (result == ROW_FAILED || !finishRow(position, rowEnd)) {
        failed = true;
        return false;
    }
    return true;
}
