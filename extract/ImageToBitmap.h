// imageToBitmap: turns an image's decoded samples into a bottom-up bitmap
// (40-byte header, colour table, rows padded to 32 bits), optionally scaled by
// nearest-sample selection. BitmapRowConverter is the same conversion one
// row of samples at a time, for samples decoded band by band.
#pragma once

#include "extract/ImageSource.h"
#include "filters/Bitmap.h"
#include "pdf/DecodeInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

// Codes written to the error slot.
constexpr int IMAGETOBITMAP_OK = 0;           // made, or refused by Bitmap::create
constexpr int IMAGETOBITMAP_UNSUPPORTED = -4; // colour space or bit depth not handled
constexpr int IMAGETOBITMAP_NO_MEMORY = -5;   // pixel buffer refused

// Returns the bitmap, owned by the caller, or null. errorSlot (may be null)
// receives one of the codes above, except when the image has no data (null):
// then the slot is left as it was.
// The image's decoded data is not released.
std::unique_ptr<Bitmap> imageToBitmap(ImageSource &image, double scale, int *errorSlot);

// Straightens colours premultiplied with bitmap.matte by their alpha
// (c = m + (c' - m) / a, the matte itself where a is 0), for formats that
// write the alpha, and clears the matte. 8-bit gray (with its gray table),
// 24- and 32-bit bitmaps; others, and bitmaps without a matte or alpha, are
// left as they are.
void straightenColours(Bitmap &bitmap);

// The conversion of an image without masks at scale 1, planned before any
// sample is read and then run row by row: each row of samples gives the
// pixel row imageToBitmap makes of it. Row y of the bitmap (from the top)
// comes from row y of the samples.
class BitmapRowConverter
{
  public:
    struct Plan;

    // Plans the conversion of image's samples as the decoder describes them
    // (info; an empty one for filters that say nothing). Null when the
    // bitmap would be empty or alpha comes with the samples, and when the
    // conversion is refused: errorSlot (may be null) then gets the code
    // imageToBitmap would give. The image's masks play no part.
    static std::unique_ptr<BitmapRowConverter> plan(ImageSource &image, const DecodeInfo &info,
                                                    int *errorSlot);
    ~BitmapRowConverter();
    BitmapRowConverter(const BitmapRowConverter &) = delete;
    BitmapRowConverter &operator=(const BitmapRowConverter &) = delete;

    // The bitmap's size and depth.
    int32_t width() const;
    int32_t height() const;
    int bitCount() const;
    // The profile the bitmap carries.
    std::vector<uint8_t> iccProfile() const;
    // Bytes of one row of samples, of all the rows, and of the whole bitmap's pixels.
    uint64_t sourceRowBytes() const;
    uint64_t sourceBytes() const;
    uint64_t pixelBytes() const;

    // Whether each bitmap row is its row of samples with red and blue
    // swapped, and nothing else: 8-bit samples of a space converted as
    // DeviceRGB is (DeviceRGB itself, an RGB profile), with the default
    // decoding, at the image's own size. Missing samples read as 0 here too.
    bool rowsAreRgbSamples() const;

    // A bitmap of rows rows with zeroed pixels, the conversion's width, depth
    // and colour table; null when refused.
    std::unique_ptr<Bitmap> makeRows(int32_t rows) const;
    // Fills out, a zeroed pixel row of stride bytes, from one row of samples:
    // count bytes at samples, fewer (or none, samples null) where the data
    // ended early; the missing bytes read as 0.
    void convertRow(const uint8_t *samples, uint64_t count, uint8_t *out, uint32_t stride);

  private:
    explicit BitmapRowConverter(std::unique_ptr<Plan> plan);
    std::unique_ptr<Plan> plan_;
};

// Pixel buffers above this size are refused when the image's data holds less
// than 1/sparseDataFactor of the samples its grid declares: such an image
// would be nearly all padding, and its declared size alone must not be able
// to claim gigabytes.
constexpr uint64_t sparseBitmapBytes = uint64_t(16) << 20;
constexpr uint64_t sparseDataFactor = 16;
