// JpegDecoder: JPEG data (the DCT filter) to its samples, through libjpeg-turbo.
#pragma once

#include "filters/ByteSource.h"
#include "pdf/StreamDecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Largest image, in pixels, that the DCT filter decodes.
constexpr uint64_t maxJpegPixels = uint64_t(1) << 28;

// /ColorTransform when the filter's parameters do not give it.
constexpr int defaultColorTransform = -1;

// Decodes JPEG data (baseline or progressive) into rows of interleaved 8-bit
// components, top row first: gray; RGB (YCbCr data converted); CMYK as stored
// (YCCK data converted to CMYK first). Adobe's inverted CMYK values are left
// as they are: the image's /Decode array says how to read them. Without an
// Adobe marker, colorTransform decides whether three or four components are
// colour-transformed (1: YCbCr or YCCK, 0: RGB or CMYK as stored;
// defaultColorTransform: transformed for three components, not for four).
// Produces at most outputLimit bytes (the rows below are not decoded); info
// gets the components, 8 bits and the size. False when the data cannot be
// decoded or the image has more than maxPixels pixels.
bool decodeJpeg(const unsigned char *input, size_t inputLength, int colorTransform, size_t outputLimit,
                DecodedBytes &output, uint64_t maxPixels = maxJpegPixels);

// The same samples a few rows at a time, decoded as they are read: the data
// stays whole in memory (it is the small part), the samples never are. The
// header is read and decompression started on construction; failed() then
// tells whether decodeJpeg would have failed there. An error in the rows
// ends the data early, with failed() set.
class JpegRows : public ByteSource
{
  public:
    JpegRows(std::vector<unsigned char> input, int colorTransform, uint64_t maxPixels = maxJpegPixels);
    ~JpegRows() override;
    JpegRows(const JpegRows &) = delete;
    JpegRows &operator=(const JpegRows &) = delete;

    size_t read(unsigned char *out, size_t count) override;
    bool failed() const override { return failed_; }
    // The components, 8 bits and the size, as decodeJpeg gives them.
    DecodeInfo info() const override { return info_; }
    // Bytes of all the samples.
    uint64_t totalBytes() const { return total_; }

    struct Session; // libjpeg's structures, kept at a fixed address

  private:
    std::vector<unsigned char> input_;
    std::unique_ptr<Session> session_;
    DecodeInfo info_;
    uint64_t total_ = 0;
    uint64_t given_ = 0;
    size_t rowBytes_ = 0;
    std::vector<unsigned char> rows_; // decoded rows not yet read
    size_t rowsAt_ = 0;
    size_t rowsEnd_ = 0;
    bool failed_ = false;
};

// /ColorTransform of the DCT filter's parameters (may be null), or
// defaultColorTransform.
int colorTransformOf(const PDFXDictionary *params);
