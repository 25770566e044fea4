// RowBandWriter: writes an image file from bands of rows handed in top band
// first, so that a large image never has to be whole in memory.
#pragma once

#include "filters/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What the file will hold, given before the first band.
struct BandLayout {
    int32_t width = 0;
    int32_t height = 0;
    // Depth of every band: 1, 4 or 8 with colours (a table), 24 or 32.
    int bitCount = 24;
    std::vector<RgbQuad> colours;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    // The bands carry alpha (32 bits only); without it 32-bit files are opaque.
    bool alpha = false;
    std::vector<uint8_t> iccProfile;
};

// The layout of a whole bitmap written as one band: its geometry, colour
// table, resolution, profile, and its alpha when it is 32 bits with a full
// alpha plane.
inline BandLayout wholeBitmapLayout(const Bitmap &image)
{
    BandLayout layout;
    layout.width = image.width();
    layout.height = image.height();
    layout.bitCount = image.bitCount();
    layout.colours = image.colours;
    layout.xPelsPerMeter = image.header.xPelsPerMeter;
    layout.yPelsPerMeter = image.header.yPelsPerMeter;
    layout.alpha =
        image.bitCount() == 32 && !image.alpha.empty() &&
        image.alpha.size() == static_cast<size_t>(image.width()) * static_cast<size_t>(image.height());
    layout.iccProfile = image.iccProfile;
    return layout;
}

class RowBandWriter
{
  public:
    virtual ~RowBandWriter() = default;
    // Checks the layout and writes the file's header; false when the
    // format cannot hold it or the write failed.
    virtual bool begin(const BandLayout &layout) = 0;
    // The next band.height() rows: band has the layout's width and depth (and
    // its alpha when the layout has alpha). False after an error or when the
    // rows go past the layout's height.
    virtual bool writeRows(const Bitmap &band) = 0;
    // Whether writeRgbRows() takes the rows of this file: a writer of 24-bit
    // files may take them as 8-bit RGB samples, red first, rather than as a
    // bitmap's blue-first rows.
    virtual bool takesRgbRows() const { return false; }
    // The next count rows of such a file, the layout's width * 3 bytes each,
    // one after another. False as writeRows().
    virtual bool writeRgbRows(const uint8_t * /*rows*/, int32_t /*count*/) { return false; }
    // Ends the file; false unless every row was written and every write
    // succeeded.
    virtual bool finish() = 0;
};
