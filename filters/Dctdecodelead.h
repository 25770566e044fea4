// Dctdecodelead: DCT (JPEG) data to a bitmap, through libjpeg-turbo. The DCT
// filter hands the bitmap on through BitmapRegistry as a DdbMarker buffer.
#pragma once

#include "filters/Bitmap.h"
#include "filters/Filter.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Largest image, in pixels, that the DCT filter decodes.
constexpr uint64_t maxJpegPixels = uint64_t(1) << 28;

// Decodes JPEG data (baseline or progressive; gray, YCbCr, RGB, CMYK or YCCK)
// into a bottom-up bitmap: 8 bits with a 256-entry gray table for gray data,
// 24 bits in blue-green-red order otherwise. Four-component data is converted
// as ink amounts (red = 255 - min(c + k, 255), ...); data carrying an Adobe
// marker stores inverted values and is inverted first. Null when the data
// cannot be decoded or the image is larger than maxPixels.
std::unique_ptr<Bitmap> decodeJpeg(const unsigned char *input, size_t inputLength,
                                   uint64_t maxPixels = maxJpegPixels);
