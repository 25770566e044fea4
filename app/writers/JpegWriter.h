// JpegWriter: baseline JPEG files through libjpeg.
#pragma once

#include "app/writers/RowBandWriter.h"
#include "filters/Bitmap.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>

// Writes image as a JPEG file: an 8-bit image as gray (its pixels are the
// levels), a 24-bit image as colour. quality runs from 1 to 100; from 90 on
// the colour is kept at full resolution (no chroma subsampling). The ICC
// profile goes into APP2 markers when it fits the colour model. libjpeg's
// errors end the write with false instead of ending the program.
bool writeJpeg(const Bitmap &image, int quality, std::FILE *file);

// The same files, band by band; the bytes equal writeJpeg's for the same
// rows. Optimising the Huffman tables (what writeJpeg does) makes libjpeg
// hold every coefficient of the image at once; above optimizeLimit bytes of
// them the standard tables are used instead, so memory stays bounded (the
// same pixels, a larger file).
class JpegBandWriter : public RowBandWriter
{
  public:
    JpegBandWriter(std::FILE *file, int quality, uint64_t optimizeLimit = UINT64_MAX);
    ~JpegBandWriter() override;
    JpegBandWriter(const JpegBandWriter &) = delete;
    JpegBandWriter &operator=(const JpegBandWriter &) = delete;
    bool begin(const BandLayout &layout) override;
    bool writeRows(const Bitmap &band) override;
    bool finish() override;

    struct State; // libjpeg's structures, kept at a fixed address

  private:
    std::FILE *file_;
    int quality_;
    uint64_t optimizeLimit_;
    std::unique_ptr<State> state_;
    BandLayout layout_;
    bool begun_ = false;
    bool failed_ = false;
};
