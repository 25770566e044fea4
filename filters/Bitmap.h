// Bitmap: an in-memory device-independent bitmap. It keeps the 40-byte header,
// a colour table of blue-green-red-reserved entries and bottom-up pixel rows
// padded to 32 bits, as the bitmap conversion builds them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0; // positive: rows stored bottom row first
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

struct RgbQuad {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
};

class Bitmap
{
  public:
    // Largest pixel buffer a bitmap may hold; larger requests are refused.
    static constexpr uint64_t maxPixelBytes = uint64_t(1) << 30;

    // Creates a bitmap with zeroed pixels. Refuses (null) bit depths other than
    // 1, 4, 8, 16, 24 and 32, sizes that are not positive, and pixel buffers
    // over maxPixelBytes. sizeImage is set from the geometry.
    static std::unique_ptr<Bitmap> create(const BitmapInfoHeader &header, const RgbQuad *colours = nullptr,
                                          int colourCount = 0);

    // Bytes per stored row: ((width * bitCount + 31) / 32) * 4.
    static uint64_t strideFor(int32_t width, int bitCount);

    int32_t width() const { return header.width; }
    int32_t height() const { return header.height; }
    int bitCount() const { return header.bitCount; }
    uint32_t stride() const { return stride_; }

    // Stored row r, counted from the bottom as in the pixel buffer.
    uint8_t *storedRow(int32_t r) { return pixels.data() + static_cast<size_t>(r) * stride_; }
    const uint8_t *storedRow(int32_t r) const { return pixels.data() + static_cast<size_t>(r) * stride_; }
    // Image row y, counted from the top.
    uint8_t *row(int32_t y) { return storedRow(header.height - 1 - y); }
    const uint8_t *row(int32_t y) const { return storedRow(header.height - 1 - y); }

    BitmapInfoHeader header;
    std::vector<RgbQuad> colours;
    std::vector<uint8_t> pixels;
    // Opacity, one byte per pixel (0 transparent, 255 opaque), rows stored in
    // the same bottom-up order as the pixels and not padded; empty when the
    // image is opaque.
    std::vector<uint8_t> alpha;
    // ICC profile the samples are meant in, empty when none; writers embed it
    // where their format has a place for it.
    std::vector<uint8_t> iccProfile;
    // Red, green, blue of the colour the pixels are premultiplied with (a
    // soft mask's matte), empty when they are straight; formats that write
    // the alpha straighten them first.
    std::vector<uint8_t> matte;

  private:
    uint32_t stride_ = 0;
};
