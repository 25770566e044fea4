// TiffWriter: TIFF files through libtiff (LZW-compressed strips).
#pragma once

#include "filters/Bitmap.h"

#include <cstdio>

// Writes image as a TIFF file of its depth: 1, 4 or 8 bits as black-is-zero
// gray when the colour table is all grays that the samples can carry (the
// even ramp of the depth, or any grays at 8 bits), as a palette image
// otherwise; 24 bits as RGB; 32 bits as RGB with an opaque extra alpha
// sample. file must be open for reading and writing; libtiff's messages are
// kept off the console.
bool writeTiff(const Bitmap &image, std::FILE *file);
