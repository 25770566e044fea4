// PngWriter: PNG files through our PNG encoder.
#pragma once

#include "app/writers/PngEncoder.h"
#include "app/writers/RowBandWriter.h"
#include "filters/Bitmap.h"

#include <cstdio>

// Writes image as a PNG file of its depth: 1, 4 or 8 bits as a gray file
// when the colour table is the even gray ramp of that depth (indices are then
// the gray samples), as a palette file otherwise; 24 bits as RGB; 32 bits as
// RGB and alpha, the alpha from image.alpha (opaque when it is empty). The
// ICC profile goes into an iCCP chunk.
bool writePng(const Bitmap &image, std::FILE *file);

// The same files, band by band; the bytes equal writePng's for the same rows.
class PngBandWriter : public RowBandWriter
{
  public:
    explicit PngBandWriter(std::FILE *file, const PngCompression &compression = PngCompression{},
                           TaskHelpers *helpers = nullptr);
    bool begin(const BandLayout &layout) override;
    bool writeRows(const Bitmap &band) override;
    bool takesRgbRows() const override { return begun_ && layout_.bitCount == 24; }
    bool writeRgbRows(const uint8_t *rows, int32_t count) override;
    bool finish() override;

  private:
    PngEncoder encoder_;
    BandLayout layout_;
    bool begun_ = false;
    std::vector<uint8_t> row_;
};
