// PcxWriter: PC Paintbrush files (version 5, run-length encoded lines).
#pragma once

#include "filters/Bitmap.h"

#include <cstdio>

// Writes image as a PCX file of its depth:
//   1: image is 1-bit black (index 0) and white (index 1);
//   4: image is 4-bit with up to 16 colours, stored as four bit planes with
//      the colours in the header;
//   8: image is 8-bit with up to 256 colours, the table after the pixels;
//  24: image is 24-bit, stored as red, green and blue planes.
// Width and height must fit 16 bits.
bool writePcx(const Bitmap &image, std::FILE *file);
