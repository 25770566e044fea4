// PictWriter: Macintosh picture files, version 2: a 512-byte zero header,
// then one pixel-map opcode per band of columns with PackBits rows.
#pragma once

#include "filters/Bitmap.h"

#include <cstdio>

// Writes image as a picture of its depth: 1, 4 or 8 bits with its colour
// table (PackBitsRect), or 24 bits (DirectBitsRect, 32-bit pixels packed by
// component). Width and height are at most 32767; wide images are written as
// several side-by-side bands, since one row of a pixel map holds at most
// 16 KB.
bool writePict(const Bitmap &image, std::FILE *file);
