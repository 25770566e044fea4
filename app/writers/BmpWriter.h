// BmpWriter: Windows bitmap files (uncompressed, bottom-up rows).
#pragma once

#include "filters/Bitmap.h"

#include <cstdio>

// Writes image, of 1, 4 or 8 bits with its colour table or of 24 or 32 bits,
// as a bitmap file of the same depth. The reserved byte of 32-bit pixels is
// written as 255, so readers that take it for alpha see an opaque image.
bool writeBmp(const Bitmap &image, std::FILE *file);
