// JpegWriter: baseline JPEG files through libjpeg.
#pragma once

#include "app/writers/RowBandWriter.h"
#include "filters/Bitmap.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

// Writes image as a JPEG file: an 8-bit image as gray (its pixels are the
// levels), a 24-bit image as colour. quality runs from 1 to 100; from 90 on
// the colour is kept at full resolution (no chroma subsampling). The ICC
// profile goes into APP2 markers when it fits the colour model. libjpeg's
// errors end the write with false instead of ending the program.
bool writeJpeg(const Bitmap &image, int quality, std::FILE *file);

// The same files, band by band; the bytes equal writeJpeg's for the same rows.
class JpegBandWriter : public RowBandWriter
{
  public:
    JpegBandWriter(std::FILE *file, int quality);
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
    std::unique_ptr<State> state_;
    BandLayout layout_;
    bool begun_ = false;
    bool failed_ = false;
};
