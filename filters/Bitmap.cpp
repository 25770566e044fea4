/*
 * Builds zero-filled bitmaps from a caller's header after checking depth, size and total bytes, so
 * that the row accessors can rely on a matching stride and buffer.
 */
#include "filters/Bitmap.h"

#include <new>

uint64_t Bitmap::strideFor(int32_t width, int bitCount)
{
    // Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, 4 words, 16
    // bytes.
    return ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) + 31) / 32) * 4;
}

std::unique_ptr<Bitmap> Bitmap::create(const BitmapInfoHeader &header, const RgbQuad *colours,
                                       int colourCount)
{
    switch (header.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return nullptr;
    }
    if (header.width <= 0 || header.height <= 0)
        return nullptr;
    const uint64_t stride = strideFor(header.width, header.bitCount);
    // Cannot wrap: a stride is below 2^33 and a height below 2^31.
    const uint64_t total = stride * static_cast<uint64_t>(header.height);
    if (total > maxPixelBytes)
        return nullptr;

    auto bitmap = std::make_unique<Bitmap>();
    bitmap->header = header;
    bitmap->header.sizeImage = static_cast<uint32_t>(total);
    bitmap->stride_ = static_cast<uint32_t>(stride);
    if (colours != nullptr && colourCount > 0)
        bitmap->colours.assign(colours, colours + colourCount);
    try {
        bitmap->pixels.assign(total, 0);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return bitmap;
}
