// ImageDecoding: one image of a page turned into a bitmap for the window, with
// what the status bar tells about it, and why an image that yields no bitmap
// could not be shown.
#pragma once

#include "filters/Bitmap.h"

#include <QString>

#include <memory>

class pdfImage;

// Why an image yields no bitmap.
enum class DecodeFailure {
    None,
    Data,        // the image's data could not be decoded (damaged, or a filter not handled)
    Unsupported, // colour space or bit depth not handled
    Memory,      // the pixels would need more memory than a bitmap may take
    Refused,     // the image's size or depth makes no bitmap
};

// What the status bar shows about an image, from its description.
struct ImageDetails {
    int page = 0;  // 0-based index of the page that draws it
    int width = 0; // pixels of the bitmap
    int height = 0;
    QString colourSpace;      // the family name, "DeviceRGB", ...
    double horizontalDpi = 0; // image columns per inch as placed on the page
    double verticalDpi = 0;
};

struct DecodedImage {
    std::unique_ptr<Bitmap> bitmap; // null when the image could not be shown
    DecodeFailure failure = DecodeFailure::None;
};

// Converts image at its own size. Errors raised inside count as damaged
// data; the image's decoded data is released before it returns.
DecodedImage decodeImage(pdfImage &image);

// The description part of the details (everything but the page and the size).
ImageDetails detailsOf(const pdfImage &image);

// The reason in words, for the status bar: "damaged data or a filter not
// handled", ...; empty for None.
QString failureReason(DecodeFailure failure);
