// PngWriter: PNG files through libpng.
#pragma once

#include "filters/Bitmap.h"

#include <cstdio>

// Writes image as a PNG file of its depth: 1, 4 or 8 bits as a gray file
// when the colour table is the even gray ramp of that depth (indices are then
// the gray samples), as a palette file otherwise; 24 bits as RGB; 32 bits as
// RGB with an opaque alpha channel. libpng's errors end the write with false.
bool writePng(const Bitmap &image, std::FILE *file);
