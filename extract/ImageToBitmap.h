// imageToBitmap: turns an image's decoded samples into a bottom-up bitmap
// (40-byte header, colour table, rows padded to 32 bits), optionally scaled by
// nearest-sample selection.
#pragma once

#include "extract/ImageSource.h"
#include "filters/Bitmap.h"

#include <cstdint>
#include <memory>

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

// Pixel buffers above this size are refused when the image's data holds less
// than 1/sparseDataFactor of the samples its grid declares: such an image
// would be nearly all padding, and its declared size alone must not be able
// to claim gigabytes.
constexpr uint64_t sparseBitmapBytes = uint64_t(16) << 20;
constexpr uint64_t sparseDataFactor = 16;
