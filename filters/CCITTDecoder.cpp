#include "filters/CCITTDecoder.h"

#include <bit>
#include <cstring>
#include <new>

namespace
{

inline uint64_t loadBigEndian64(const unsigned char *p)
{
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::little)
        value = __builtin_bswap64(value);
    return value;
}

// Sets pixels [start, start + count) to the color, and with them the rest of
// the byte holding the last one; later runs overwrite those surplus bits.
// A zero-length run inside a byte colors the rest of that byte. Whole bytes
// may be stored eight at a time up to rowEnd: every byte of a row is written
// again, in full, by the run that holds its first pixel. The color is applied
// through masks rather than branches, as runs of both colors alternate.
inline void fillRun(unsigned char *row, unsigned char *rowEnd, int32_t start, int32_t count, bool black)
{
    if (count == 0 && (start & 7) == 0)
        return;
    const int32_t firstByte = start >> 3;
    // For an empty run inside a byte this is the byte itself.
    const int32_t lastByte = (start + count - 1) >> 3;
    const unsigned mask = 0xFFu >> (start & 7);
    const unsigned color = 0u - static_cast<unsigned>(black);
    row[firstByte] = static_cast<unsigned char>((row[firstByte] & ~mask) | (color & mask));
    unsigned char *p = row + firstByte + 1;
    const int32_t bytes = lastByte - firstByte;
    const uint64_t fill = 0u - static_cast<uint64_t>(black);
    if (bytes <= 8 && rowEnd - p >= 8) {
        std::memcpy(p, &fill, 8);
    } else if (bytes <= 16 && rowEnd - p >= 16) {
        std::memcpy(p, &fill, 8);
        std::memcpy(p + 8, &fill, 8);
    } else if (bytes > 0) {
        std::memset(p, static_cast<int>(color & 0xFF), static_cast<size_t>(bytes));
    }
}

// Reads a run of one color: make-up codes (64 and more) continue it, a
// terminating code ends it. Gives the length, or the end-of-line, invalid or
// out-of-data mark met instead. A run already longer than the row stops early;
// the caller rejects it.
inline int32_t readRun(CCITTDecoder::BitReader &bits, const CCITTCode *shortTable, int shortWidth,
                       const CCITTCode *table, int width, int32_t columns)
{
    int32_t total = 0;
    for (;;) {
        const int32_t value = bits.readCode(shortTable, shortWidth, table, width);
        if (value < 0)
            return value;
        total += value;
        if (value < 64 || total > columns)
            return total;
    }
}

} // namespace

inline void CCITTDecoder::BitReader::refill()
{
    if (inputEnd - input >= 8) {
        buffer |= loadBigEndian64(input) >> buffered;
        input += (63 - buffered) >> 3;
        buffered |= 56;
        return;
    }
    while (buffered <= 56) {
        if (input < inputEnd)
            buffer |= uint64_t(*input++) << (56 - buffered);
        else
            padding += 8;
        buffered += 8;
    }
}

void CCITTDecoder::BitReader::align()
{
    skip(buffered % 8);
}

bool CCITTDecoder::BitReader::takeEndOfLine()
{
    refill();
    // No code starts with eleven zeros: fewer leave the bits to the row.
    if ((buffer == 0 ? 64 : std::countl_zero(buffer)) < 11)
        return false;
    for (;;) {
        const int zeros = buffer == 0 ? 64 : std::countl_zero(buffer);
        const int real = buffered - padding;
        // At most 63 bits are buffered, so a one follows the zeros here.
        if (zeros < real && zeros < 63) {
            skip(zeros + 1);
            return true;
        }
        if (real <= 0)
            return false;
        // Fill zeros reaching past the buffered bits.
        skip(real);
        refill();
    }
}

bool CCITTDecoder::BitReader::skipPastEndOfLine()
{
    int zeros = 0;
    for (;;) {
        const int bit = readBit();
        if (bit < 0)
            return false;
        if (bit == 1 && zeros >= 11)
            return true;
        zeros = bit == 0 ? zeros + 1 : 0;
    }
}

inline void CCITTDecoder::BitReader::skip(int count)
{
    buffer <<= count;
    buffered -= count;
}

inline int CCITTDecoder::BitReader::readBit()
{
    if (buffered < 1)
        refill();
    if (buffered <= padding)
        return -1;
    const int bit = static_cast<int>(buffer >> 63);
    skip(1);
    return bit;
}

inline int32_t CCITTDecoder::BitReader::readCode(const CCITTCode *shortTable, int shortWidth,
                                                 const CCITTCode *table, int width)
{
    if (buffered < 16)
        refill();
    CCITTCode code = shortTable[buffer >> (64 - shortWidth)];
    // Before the end of the data the refill leaves more real bits than any code has.
    if (code.value >= 0 && code.bits + padding <= buffered) {
        skip(code.bits);
        return code.value;
    }
    if (code.value == CCITT_LONG)
        code = table[buffer >> (64 - width)];
    if (code.value == CCITT_ZEROS) {
        // Twelve or more zero bits are fill; the first one bit after them
        // completes an end-of-line code. (Kept inline: a call taking the
        // reader would make the caller keep it in memory.)
        if (bitsLeft() < 12)
            return outOfData;
        skip(12);
        for (;;) {
            const int bit = readBit();
            if (bit < 0)
                return outOfData;
            if (bit == 1)
                return CCITT_END_OF_LINE;
        }
    }
    // Bits past the end read as zeros; a code that needs them is cut off.
    if (code.bits + padding > buffered)
        return outOfData;
    if (code.value == CCITT_INVALID)
        return CCITT_INVALID;
    skip(code.bits);
    return code.value;
}

void CCITTDecoder::setup(int32_t columnCount, int32_t kParameter, const unsigned char *data, int32_t length)
{
    columns = columnCount;
    k = kParameter;
    inputStart = data;
    inputLength = length;
}

bool CCITTDecoder::start()
{
    started = true;
    reader = BitReader{};
    reader.input = inputStart;
    reader.inputEnd = (inputStart != nullptr && inputLength > 0) ? inputStart + inputLength : inputStart;
    whiteCodes = ccittWhiteCodes();
    blackCodes = ccittBlackCodes();
    modeCodes = ccittModeCodes();
    whiteShortCodes = ccittWhiteShortCodes();
    blackShortCodes = ccittBlackShortCodes();
    modeShortCodes = ccittModeShortCodes();
    if (k != 0) {
        changeCapacity = columns + 5;
        referenceChanges.reset(new (std::nothrow) int32_t[static_cast<size_t>(changeCapacity)]());
        currentChanges.reset(new (std::nothrow) int32_t[static_cast<size_t>(changeCapacity)]());
        if (!referenceChanges || !currentChanges)
            return false;
        // The imaginary all-white row above the first one.
        referenceChanges[0] = columns;
        referenceChanges[1] = columns;
        referenceChanges[2] = columns;
        referenceCount = 2;
    }
    return true;
}

namespace
{

// Change array of one row decode, kept in locals while the row runs.
struct Changes {
    int32_t *entries;
    int32_t count;
    int32_t limit; // entries that may be recorded; three more slots hold the end entries

    bool record(int32_t position)
    {
        if (entries == nullptr)
            return true;
        if (count >= limit)
            return false;
        entries[count++] = position;
        return true;
    }
};

} // namespace

CCITTDecoder::RowResult CCITTDecoder::decodeOneDimensional(unsigned char *row, int32_t &rowPosition,
                                                           bool endsAtWidth)
{
    int32_t position = 0;
    // Tables in locals: the row is written through unsigned char pointers,
    // after which the compiler would otherwise load every field again.
    const CCITTCode *const whiteShort = whiteShortCodes;
    const CCITTCode *const whiteFull = whiteCodes;
    const CCITTCode *const blackShort = blackShortCodes;
    const CCITTCode *const blackFull = blackCodes;
    BitReader bits = reader;
    // Rows of K = 0 data record no changes: no two-dimensional row refers to them.
    Changes changes{currentChanges.get(), 0, changeCapacity - 3};
    const int32_t width = columns;
    unsigned char *const rowEnd = row + (width + 7) / 8;
    int32_t a0 = 0;
    RowResult result = ROW_FAILED;
    for (;;) {
        const int32_t white =
            readRun(bits, whiteShort, ccittWhiteShortBits, whiteFull, ccittWhiteBits, width);
        if (white < 0) {
            result = white == outOfData           ? ROW_OUT_OF_DATA
                     : white == CCITT_END_OF_LINE ? ROW_ENDED
                                                  : ROW_FAILED;
            break;
        }
        const int32_t a1 = a0 + white;
        if (a1 > width || !changes.record(a1))
            break;
        fillRun(row, rowEnd, a0, white, false);
        position = a1;
        if (endsAtWidth && a1 == width) {
            result = ROW_ENDED;
            break;
        }

        const int32_t black =
            readRun(bits, blackShort, ccittBlackShortBits, blackFull, ccittBlackBits, width);
        if (black < 0) {
            result = black == outOfData           ? ROW_OUT_OF_DATA
                     : black == CCITT_END_OF_LINE ? ROW_ENDED
                                                  : ROW_FAILED;
            break;
        }
        const int32_t a2 = a1 + black;
        if (a2 > width || !changes.record(a2))
            break;
        fillRun(row, rowEnd, a1, black, true);
        a0 = a2;
        position = a2;
        if (endsAtWidth && a2 == width) {
            result = ROW_ENDED;
            break;
        }
    }
    reader = bits;
    changeCount = changes.count;
    rowPosition = position;
    return result;
}

CCITTDecoder::RowResult CCITTDecoder::decodeTwoDimensional(unsigned char *row, int32_t &rowPosition,
                                                           bool endsAtWidth)
{
    int32_t position = 0;
    // Tables in locals: the row is written through unsigned char pointers,
    // after which the compiler would otherwise load every field again.
    const CCITTCode *const whiteShort = whiteShortCodes;
    const CCITTCode *const whiteFull = whiteCodes;
    const CCITTCode *const blackShort = blackShortCodes;
    const CCITTCode *const blackFull = blackCodes;
    const CCITTCode *const modeShort = modeShortCodes;
    const CCITTCode *const modeFull = modeCodes;
    BitReader bits = reader;
    Changes changes{currentChanges.get(), 0, changeCapacity - 3};
    // The reference row: its changes, then columns in every slot up to and
    // including the one behind the second end entry.
    const int32_t *const reference = referenceChanges.get();
    const int32_t width = columns;
    unsigned char *const rowEnd = row + (width + 7) / 8;
    int32_t a0 = 0;
    bool white = true;
    // Where the last search of the reference row stopped.
    int32_t searchIndex = 0;
    int32_t b1 = 0;
    int32_t b2 = 0;

    // b1 is the first change of the reference row right of a0 whose index has
    // the parity of a0's color (at a0 = 0 the first one of that parity), b2
    // the change after it. Positions on both rows only grow within a row, so
    // every entry before the last stop, less one, is at or left of a0 and the
    // search resumes there. Left of the row end the end entries stop the walk;
    // at the row end both are the row end.
    auto findReferenceChanges = [&]() {
        int32_t index = white ? 0 : 1;
        if (a0 != 0) {
            if (a0 >= width) {
                b1 = width;
                b2 = width;
                return;
            }
            int32_t hint = searchIndex - 1;
            if ((hint & 1) != (index & 1))
                ++hint;
            if (hint > index)
                index = hint;
            while (reference[index] <= a0)
                index += 2;
        }
        searchIndex = index;
        b1 = reference[index];
        b2 = reference[index + 1];
    };

    RowResult result = ROW_FAILED;
    for (;;) {
        position = a0;
        const int32_t mode = bits.readCode(modeShort, ccittModeShortBits, modeFull, ccittModeBits);
        if (mode <= CCITT_VERTICAL_0 + 3 && mode >= CCITT_VERTICAL_0 - 3) {
            findReferenceChanges();
            const int32_t a1 = b1 + (mode - CCITT_VERTICAL_0);
            if (a1 > width || a1 < a0 || !changes.record(a1))
                break;
            fillRun(row, rowEnd, a0, a1 - a0, !white);
            a0 = a1;
            white = !white;
        } else if (mode == CCITT_HORIZONTAL) {
            // An end-of-line or invalid code cannot stand for a run length here.
            const int32_t first =
                white ? readRun(bits, whiteShort, ccittWhiteShortBits, whiteFull, ccittWhiteBits, width)
                      : readRun(bits, blackShort, ccittBlackShortBits, blackFull, ccittBlackBits, width);
            if (first < 0) {
                if (first == outOfData)
                    result = ROW_OUT_OF_DATA;
                break;
            }
            const int32_t a1 = a0 + first;
            if (a1 > width)
                break;
            const int32_t second =
                white ? readRun(bits, blackShort, ccittBlackShortBits, blackFull, ccittBlackBits, width)
                      : readRun(bits, whiteShort, ccittWhiteShortBits, whiteFull, ccittWhiteBits, width);
            if (second < 0) {
                if (second == outOfData)
                    result = ROW_OUT_OF_DATA;
                break;
            }
            const int32_t a2 = a1 + second;
            if (a2 > width || !changes.record(a1) || !changes.record(a2))
                break;
            fillRun(row, rowEnd, a0, first, !white);
            fillRun(row, rowEnd, a1, second, white);
            a0 = a2;
        } else if (mode == CCITT_PASS) {
            findReferenceChanges();
            if (b2 > width || b2 < a0)
                break;
            fillRun(row, rowEnd, a0, b2 - a0, !white);
            a0 = b2;
        } else if (mode == CCITT_NOT_A_MODE) {
            continue;
        } else {
            if (mode == outOfData)
                result = ROW_OUT_OF_DATA;
            else if (mode == CCITT_END_OF_LINE)
                result = ROW_ENDED;
            break;
        }
        // Group 4 rows, and Group 3 rows without end-of-line codes, end where
        // the last run reaches the right edge; other Group 3 rows at the next
        // end-of-line code.
        if (endsAtWidth && a0 == width) {
            position = width;
            result = ROW_ENDED;
            break;
        }
    }
    reader = bits;
    changeCount = changes.count;
    rowPosition = position;
    return result;
}

bool CCITTDecoder::finishRow(int32_t position, int32_t &rowEnd)
{
    rowEnd = position;
    if (position == columns) {
        if (currentChanges) {
            currentChanges[changeCount] = columns;
            currentChanges[changeCount + 1] = columns;
            currentChanges[changeCount + 2] = columns;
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

void CCITTDecoder::keepDamagedRow(unsigned char *row, int32_t position)
{
    if (position < 0 || position > columns)
        position = 0;
    // An odd number of changes leaves a black run open: it ends at the damage.
    if (currentChanges && changeCount % 2 == 1 && changeCount < changeCapacity - 3)
        currentChanges[changeCount++] = position;
    fillRun(row, row + (columns + 7) / 8, position, columns - position, false);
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
    // Without an end-of-block pattern the data ends after its rows.
    if (!options.endOfBlock && options.maxRows > 0 && rowsDone >= options.maxRows)
        return true;
    if (k >= 0) {
        // Fill bits and an end-of-line code may come before any Group 3 row.
        if (reader.takeEndOfLine() || options.endOfLine)
            rowsEndAtEndOfLine = true;
        else if (options.byteAlign)
            reader.align();
    } else if (options.byteAlign) {
        reader.align();
    }
    bool twoDimensional = k < 0;
    if (k > 0) {
        const int tag = reader.readBit();
        if (tag < 0)
            return true;
        twoDimensional = tag == 0;
    }
    const bool endsAtWidth = k < 0 || !rowsEndAtEndOfLine;
    int32_t position = 0;
    RowResult result = twoDimensional ? decodeTwoDimensional(output, position, endsAtWidth)
                                      : decodeOneDimensional(output, position, endsAtWidth);
    // Data that runs out keeps a row only when all its pixels were decoded.
    if (result == ROW_OUT_OF_DATA && position != columns)
        position = 0;
    const bool damaged =
        result == ROW_FAILED || (result == ROW_ENDED && position != 0 && position != columns);
    if (damaged && k >= 0 && rowsEndAtEndOfLine && damagedRows < options.damagedRowsAllowed) {
        // Resume at the next end-of-line code (the row may have ended at one).
        ++damagedRows;
        if (result == ROW_FAILED && !reader.skipPastEndOfLine()) {
            failed = true;
            return false;
        }
        keepDamagedRow(output, position);
        position = columns;
        result = ROW_ENDED;
    }
    if (result == ROW_FAILED || !finishRow(position, rowEnd)) {
        failed = true;
        return false;
    }
    if (rowEnd != 0)
        ++rowsDone;
    return true;
}
