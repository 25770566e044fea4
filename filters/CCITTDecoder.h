// CCITTDecoder: two-level fax data (Group 3 one-dimensional for K = 0, Group 3
// mixed one- and two-dimensional for K > 0, Group 4 for K < 0) to rows of
// 1-bit pixels, most significant bit first, white 0 and black 1. Each row
// starts on a byte boundary; the bits after a row's last pixel keep the color
// of the last run that reached that byte.
//
// Group 3 rows may each follow an end-of-line code or not (the code is
// optional, as in PDF files): once the data has shown one, a row ends at the
// next end-of-line code; before that, where its runs reach the last column.
#pragma once

#include "filters/CCITTCodeTables.h"

#include <cstdint>
#include <memory>

class CCITTDecoder
{
  public:
    // Widest row accepted, in pixels.
    static constexpr int32_t maxColumns = 1 << 20;

    CCITTDecoder() = default;
    CCITTDecoder(const CCITTDecoder &) = delete;
    CCITTDecoder &operator=(const CCITTDecoder &) = delete;
    virtual ~CCITTDecoder() = default;

    // The fax parameters beyond /K and /Columns.
    struct Options {
        // /EndOfLine: every row follows an end-of-line code.
        bool endOfLine = false;
        // /EncodedByteAlign: rows begin on a byte boundary (Group 3 data
        // without end-of-line codes, and Group 4 data).
        bool byteAlign = false;
        // /EndOfBlock false: the data ends after maxRows rows (when above 0).
        bool endOfBlock = true;
        int32_t maxRows = 0;
        // /DamagedRowsBeforeError: rows of data with end-of-line codes that
        // may be damaged; each is kept up to the damage, white after it, and
        // decoding resumes at the next end-of-line code.
        int32_t damagedRowsAllowed = 0;
    };

    void setup(int32_t columnCount, int32_t kParameter, const unsigned char *data, int32_t length);
    void setOptions(const Options &value) { options = value; }

    // Decodes one row into output, writing no further than room bytes. rowEnd
    // receives the column where the row ended: columns for a complete row, 0 when
    // the data has ended before the row. False for malformed data.
    virtual bool decodeRow(unsigned char *output, int32_t &rowEnd, int32_t room);

    // The encoded bits, most significant first. Past the end of the data every
    // bit reads as 0; such bits are counted in padding, and no code that
    // needs them is taken.
    struct BitReader {
        const unsigned char *input = nullptr; // next byte to move into buffer
        const unsigned char *inputEnd = nullptr;
        // The next bits from the most significant bit down; the top buffered
        // of them are counted, the rest are zero or repeat the byte at input.
        uint64_t buffer = 0;
        int buffered = 0;
        // Zero bits past the end of the data among the buffered ones.
        int padding = 0;

        int64_t bitsLeft() const { return int64_t(inputEnd - input) * 8 + buffered - padding; }

        // Makes at least 57 bits available.
        void refill();
        // Drops the bits up to the next byte boundary.
        void align();
        // Takes an end-of-line code (fill zeros and all) when one comes next.
        bool takeEndOfLine();
        // Drops bits up to and including the next end-of-line code; false
        // when the data ends first.
        bool skipPastEndOfLine();
        void skip(int count);
        int readBit();
        // A code of the short table, or of the full table where the short one
        // sends the reader on: its value, or outOfData.
        int32_t readCode(const CCITTCode *shortTable, int shortWidth, const CCITTCode *table, int width);
    };
    static constexpr int32_t outOfData = -100;

  private:
    enum RowResult { ROW_ENDED, ROW_OUT_OF_DATA, ROW_FAILED };

    bool start();
    // Both leave in rowPosition the column the row reached.
    // endsAtWidth: the row ends where its runs reach the last column rather
    // than at an end-of-line code.
    RowResult decodeOneDimensional(unsigned char *row, int32_t &rowPosition, bool endsAtWidth);
    RowResult decodeTwoDimensional(unsigned char *row, int32_t &rowPosition, bool endsAtWidth);
    // Keeps a damaged row up to position, white after it, as a complete row.
    void keepDamagedRow(unsigned char *row, int32_t position);
    bool finishRow(int32_t position, int32_t &rowEnd);

    const unsigned char *inputStart = nullptr;
    int32_t inputLength = 10000;
    int32_t columns = 0;
    int32_t k = 0;
    BitReader reader;
    // Changing elements (positions where a run ends, even indices white to
    // black) of the row above and of the row being decoded, each followed by
    // two end entries holding columns once the row is complete, and one more
    // entry holding columns so that b2 can be read behind either end entry.
    std::unique_ptr<int32_t[]> referenceChanges;
    std::unique_ptr<int32_t[]> currentChanges;
    // Entries of referenceChanges in use, end entries included.
    int32_t referenceCount = 0;
    // Room of each change array.
    int32_t changeCapacity = 0;
    int32_t changeCount = 0;
    bool started = false;
    // Set by a failed row; the decoder then refuses every further row.
    bool failed = false;
    Options options;
    // The data has shown an end-of-line code: rows end at the next one.
    bool rowsEndAtEndOfLine = false;
    int32_t rowsDone = 0;
    int32_t damagedRows = 0;
    const CCITTCode *whiteCodes = nullptr;
    const CCITTCode *blackCodes = nullptr;
    const CCITTCode *modeCodes = nullptr;
    const CCITTCode *whiteShortCodes = nullptr;
    const CCITTCode *blackShortCodes = nullptr;
    const CCITTCode *modeShortCodes = nullptr;
};
