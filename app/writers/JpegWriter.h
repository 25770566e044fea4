// JpegWriter: baseline JPEG files through libjpeg.
#pragma once

#include "filters/Bitmap.h"

#include <cstdio>

// Writes image as a JPEG file: an 8-bit image as gray (its pixels are the
// levels), a 24-bit image as colour. quality runs from 1 to 100; from 90 on
// the colour is kept at full resolution (no chroma subsampling). libjpeg's
// errors end the write with false instead of ending the program.
bool writeJpeg(const Bitmap &image, int quality, std::FILE *file);
