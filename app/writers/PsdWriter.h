// PsdWriter: single-layer layered-image files (version 1, the flattened
// image only, PackBits-compressed rows).
#pragma once

#include "filters/Bitmap.h"

#include <cstdio>

// Writes image as a layered-image file of its depth:
//   1: image is 1-bit black (index 0) and white (index 1): bitmap mode;
//   8: image is 8-bit with up to 256 colours: grayscale mode when the table
//      is all grays, indexed mode otherwise;
//  24: image is 24-bit: RGB mode with three channels.
// Width and height are at most 30000, the limit of the format.
bool writePsd(const Bitmap &image, std::FILE *file);
