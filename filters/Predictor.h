// Predictor: the /DecodeParms predictors of the Flate and LZW filters, undone
// after decompression. /Predictor 2 is TIFF's horizontal differencing; 10 to
// 15 are PNG's row filters, where each row starts with its own filter type
// (None, Sub, Up, Average, Paeth) whatever the value says.
#pragma once

#include "pdf/StreamDecoder.h"

#include <cstddef>
#include <cstdint>

class PDFXDictionary;

class Predictor
{
  public:
    // Widest sample row accepted (the widest real rows are a few megabytes).
    static constexpr size_t maxRowBytes = size_t(1) << 28;

    // Reads /Predictor, /Colors, /BitsPerComponent and /Columns from params
    // (may be null). False for parameters that describe no row: /Columns or
    // /Colors below 1 or too large, /BitsPerComponent other than 1, 2, 4, 8
    // or 16. A /Predictor other than 2 or 10 to 15 means none.
    bool read(const PDFXDictionary *params);

    // True when the data needs undoing.
    bool active() const { return kind != Kind::none; }
    // Bytes of one decoded row.
    size_t rowBytes() const { return rowSize; }
    // Bytes of compressed-filter output that give outputLimit bytes once the
    // predictor is undone (whole rows, PNG's filter byte included).
    size_t inputLimitFor(size_t outputLimit) const;
    // Undoes the predictor on the filter's output in place, keeping at most
    // outputLimit bytes (and marking them truncated when more were there). A
    // last row that is cut short gives the bytes that are there.
    void undo(DecodedBytes &bytes, size_t outputLimit) const;

    // PNG's row filters: each row is stored after a byte of its own.
    bool tagsRows() const { return kind == Kind::png; }
    // Undoes one row in place, as undo does: count bytes (a whole row, or
    // the part of one that undo keeps), tag its PNG filter type, previous
    // the undone row above (null for the first row).
    void undoRow(unsigned char *row, size_t count, unsigned tag, const unsigned char *previous) const;

  private:
    enum class Kind { none, tiff, png };

    Kind kind = Kind::none;
    uint32_t colors = 1;
    uint32_t bitsPerComponent = 8;
    uint32_t columns = 1;
    size_t rowSize = 1;
    // Bytes per pixel, rounded up: the distance of the left neighbour in PNG rows.
    size_t pixelBytes = 1;
};
