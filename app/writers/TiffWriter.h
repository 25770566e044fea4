// TiffWriter: TIFF files through libtiff (LZW-compressed strips).
#pragma once

#include "app/writers/RowBandWriter.h"
#include "app/writers/TiffFile.h"
#include "filters/Bitmap.h"

#include <cstdio>
#include <vector>

// Writes image as a TIFF file of its depth: 1, 4 or 8 bits as black-is-zero
// gray when the colour table is all grays that the samples can carry (the
// even ramp of the depth, or any grays at 8 bits), as a palette image
// otherwise; 24 bits as RGB; 32 bits as RGB with an unassociated alpha extra
// sample, from image.alpha (opaque when empty). The ICC profile goes into the
// ICC tag when it fits the colour model. file must be open for reading and
// writing; libtiff's messages are kept off the console.
bool writeTiff(const Bitmap &image, std::FILE *file);

// The same files, band by band; the bytes equal writeTiff's for the same rows.
class TiffBandWriter : public RowBandWriter
{
  public:
    explicit TiffBandWriter(std::FILE *file) : file_(file) {}
    bool begin(const BandLayout &layout) override;
    bool writeRows(const Bitmap &band) override;
    bool finish() override;

  private:
    std::FILE *file_;
    TiffHandle tif_;
    BandLayout layout_;
    bool begun_ = false;
    bool failed_ = false;
    bool mapLevels_ = false;
    int samples_ = 1;
    uint32_t rowsDone_ = 0;
    std::vector<uint8_t> levels_;
    std::vector<uint8_t> row_;
};
