// ColorQuantizer: reduces a bitmap to 1, 4 or 8 bits per pixel with a colour
// table, for the file formats that store palette images.
#pragma once

#include "filters/Bitmap.h"

#include <memory>

enum class PaletteChoice {
    // Colours that fit the depth are kept exactly (no dithering). Gray
    // images get gray tables. Otherwise, at 4 and 8 bits, a median-cut table
    // is chosen and the pixels are dithered onto it (Floyd-Steinberg); at 1
    // bit the pixels are turned to gray and dithered onto black and white.
    Adaptive,
    // The even ramp of 2^bits grays (black and white at 1 bit), the pixels
    // turned to gray and dithered onto it; levels on the ramp stay exact.
    GrayRamp,
};

// A 1, 4 or 8 bit copy of bitmap with a table of at most 2^bitCount entries
// (every pixel indexes an entry of it). Null when bitCount is not 1, 4 or 8,
// the bitmap cannot be read, or memory runs out.
std::unique_ptr<Bitmap> reduceColours(const Bitmap &bitmap, int bitCount, PaletteChoice choice);
