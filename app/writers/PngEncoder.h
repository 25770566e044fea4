// PngEncoder: writes a PNG file from rows handed in top row first, so an
// image can be written in bands without ever being whole in memory.
#pragma once

#include "app/writers/FileSink.h"
#include "app/writers/PngRowFilter.h"
#include "filters/Bitmap.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

struct PngLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 8;             // 1, 2, 4 or 8
    int colourType = 2;           // 0 gray, 2 RGB, 3 palette, 4 gray and alpha, 6 RGB and alpha
    std::vector<RgbQuad> palette; // colour type 3: 1 to 2^bitDepth entries
    int32_t xPelsPerMeter = 0;    // pHYs when both are positive
    int32_t yPelsPerMeter = 0;
    std::vector<uint8_t> iccProfile; // iCCP when not empty
};

// How the image data is compressed. Images whose filtered rows fit
// wholeImageLimit bytes are compressed in one piece: by libdeflate at level,
// unless zlib at sampleZlibLevel makes a sample of the rows (or, for small
// images, all of them) smaller than zlibGain times libdeflate's; when
// libdeflate leaves more than noisyShare of the data (noise, where zlib's
// strategy for filtered data does better) zlib at noisyLevel is tried too.
// The smallest result is kept. Larger images stream through zlib at
// streamLevel, so memory stays bounded by a few rows. The engine Zlib
// streams every image at level (for comparisons).
struct PngCompression {
    enum class Engine { Libdeflate, Zlib };
    Engine engine = Engine::Libdeflate;
    int level = 6;
    double noisyShare = 0.4;
    int sampleZlibLevel = 6;
    double zlibGain = 0.97;
    int noisyLevel = 4;
    int streamLevel = 6;
    // For 8-bit samples; palette and sub-byte rows are never filtered.
    PngFilterChoice filter = PngFilterChoice::Adaptive;
    uint64_t wholeImageLimit = uint64_t(16) << 20;
};

class PngEncoder
{
  public:
    // Writes to file, which stays open and owned by the caller.
    explicit PngEncoder(std::FILE *file, const PngCompression &compression = PngCompression{});
    ~PngEncoder();
    PngEncoder(const PngEncoder &) = delete;
    PngEncoder &operator=(const PngEncoder &) = delete;

    // Checks the layout and writes the header chunks. False when the layout
    // is not a valid PNG header or the write failed.
    bool begin(const PngLayout &layout);
    // Bytes of one row: ceil(width * channels * bitDepth / 8).
    size_t rowBytes() const { return rowBytes_; }
    // Adds the next row (rowBytes() bytes, samples in PNG order, unused low
    // bits of the last byte cleared). False after an error or past the last row.
    bool writeRow(const uint8_t *row);
    // Ends the data and writes the last chunks; false unless every row was
    // given and every write succeeded.
    bool finish();

  private:
    struct Stream;
    void chunk(const char type[4], const uint8_t *data, size_t size);
    bool compressRow(const uint8_t *filtered, size_t size);
    bool drainStream(bool last);
    bool compressWhole(std::vector<uint8_t> &packed);
    int strategy() const;

    FileSink out_;
    PngCompression compression_;
    bool streaming_ = false;
    bool failed_ = false;
    bool begun_ = false;
    size_t rowBytes_ = 0;
    size_t bytesPerPixel_ = 1;
    PngFilterChoice filter_ = PngFilterChoice::None;
    uint32_t height_ = 0;
    uint32_t rowsDone_ = 0;
    std::vector<uint8_t> previous_;
    std::vector<uint8_t> filtered_;
    std::vector<uint8_t> scratch_;
    std::vector<uint8_t> whole_; // every filtered row, when compressed in one piece
    std::unique_ptr<Stream> stream_;
};
