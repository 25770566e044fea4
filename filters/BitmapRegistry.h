// BitmapRegistry: live bitmaps keyed by a 32-bit handle, so that a bitmap can
// travel inside a 4-byte buffer (the DdbMarker data of a decoded DCT stream).
// Whoever takes a handle's bitmap owns it from then on.
#pragma once

#include "filters/Bitmap.h"

#include <cstdint>
#include <memory>

using BitmapHandle = uint32_t;

namespace BitmapRegistry
{

// Stores the bitmap and returns its handle (never 0).
BitmapHandle adopt(std::unique_ptr<Bitmap> bitmap);
// Removes the bitmap from the registry and hands it over; null if unknown.
std::unique_ptr<Bitmap> take(BitmapHandle handle);
// Destroys the bitmap if it is still registered.
void release(BitmapHandle handle);
// The registered bitmap, lent; null if unknown.
Bitmap *find(BitmapHandle handle);
// Number of registered bitmaps (for leak checks in tests).
size_t liveCount();

} // namespace BitmapRegistry
