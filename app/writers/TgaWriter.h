// TgaWriter: Targa files, uncompressed, bottom-up rows, with the version 2
// footer.
#pragma once

#include "filters/Bitmap.h"

#include <cstdio>

// Writes image as a Targa file of bitsPerPixel bits:
//   8: image is 8-bit with a colour table; a gray table gives a gray file of
//      its levels, any other a colour-mapped file with 24-bit entries;
//  16: image is 24-bit; written as 5-5-5 with the top bit set (opaque);
//  24: image is 24-bit;
//  32: image is 32-bit; written with its alpha (image.alpha, opaque when
//      empty) as the alpha channel.
// Width and height must fit 16 bits.
bool writeTga(const Bitmap &image, int bitsPerPixel, std::FILE *file);
