// ImageSaver: writes a bitmap to an image file of a given family and depth.
// This is what the batch run and the export dialog need of image files.
#pragma once

#include "filters/Bitmap.h"

#include <string>

enum class ImageFamily {
    BMP,
    JPEG,
    TIFF,
    PNG,
    PCT,
    PSD,
    PCX,
    TGA,
};

struct ImageFileFormat {
    ImageFamily family = ImageFamily::BMP;
    int bitsPerPixel = 32;
    int quality = 100; // JPEG only: 1 (smallest) to 100 (best)
};

// Writes bitmap to path, replacing an existing file. Colours are reduced to
// the format's depth where needed (gray images keep gray palettes). Returns
// false, leaving no partial file behind, when the depth does not fit the
// family or the file cannot be written.
bool saveImage(const Bitmap &bitmap, const std::string &path, const ImageFileFormat &format);

// Whether the family can be written at that depth.
bool isSupportedDepth(ImageFamily family, int bitsPerPixel);
