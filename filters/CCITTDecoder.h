// CCITTDecoder: two-level fax data (Group 3 one-dimensional for K = 0, Group 3
// mixed one- and two-dimensional for K > 0, Group 4 for K < 0) to rows of
// 1-bit pixels, most significant bit first, white 0 and black 1. Each row
// starts on a byte boundary; the bits after a row's last pixel keep the color
// of the last run that reached that byte.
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

    void setup(int32_t columnCount, int32_t kParameter, const unsigned char *data, int32_t length);

    // Decodes one row into output, writing no further than room bytes. rowEnd
    // receives the column where the row ended: columns for a complete row, 0 when
    // the data has ended before the row. False for malformed data.
    virtual bool decodeRow(unsigned char *output, int32_t &rowEnd, int32_t room);

  private:
    enum RowResult { ROW_ENDED, ROW_OUT_OF_DATA, ROW_FAILED };

    bool start();
    // Both leave in position the column the row reached.
    RowResult decodeOneDimensional(unsigned char *row, int32_t &position);
    RowResult decodeTwoDimensional(unsigned char *row, int32_t &position);
    bool finishRow(int32_t position, int32_t &rowEnd);
    void findReferenceChanges(bool white);
    bool recordChange(int32_t position);

    // Bit reading. Past the end of the data every bit reads as 0 and
    // availableBits() tells how many real bits are left.
    uint32_t peekBits(int count) const;
    int64_t availableBits() const;
    void skipBits(int count);
    int readBit();
    int32_t readCode(const CCITTCode *table, int width);
    int32_t readRun(bool white);

    const unsigned char *inputStart = nullptr;
    const unsigned char *input = nullptr;
    const unsigned char *inputEnd = nullptr;
    int32_t inputLength = 10000;
    int32_t columns = 0;
    int32_t bitIndex = 8;
    int32_t a0 = 0;
    int32_t a1 = 0;
    int32_t a2 = 0;
    int32_t b1 = 0;
    int32_t b2 = 0;
    std::unique_ptr<int32_t[]> referenceChanges;
    std::unique_ptr<int32_t[]> currentChanges;
    int32_t changeCount = 0;
    int32_t k = 0;

    // Entries of referenceChanges in use, end entries included.
    int32_t referenceCount = 0;
    // Room of each change array.
    int32_t changeCapacity = 0;
    // Where the last search of the reference row stopped within this row.
    int32_t referenceIndex = 0;
    bool started = false;
    // Set by a failed row; the decoder then refuses every further row.
    bool failed = false;
    const CCITTCode *whiteCodes = nullptr;
    const CCITTCode *blackCodes = nullptr;
    const CCITTCode *modeCodes = nullptr;
};
