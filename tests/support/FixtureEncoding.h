// Encoders for fixture data: zlib deflate, JPEG through libjpeg-turbo and PNG
// row prediction, and a photo-like picture to encode.
#pragma once

#include <cstddef>
#include <random>
#include <string>

// The bytes compressed with zlib (with its header), as a Flate stream holds them.
std::string deflateBytes(const std::string &plain, int level = -1);

struct JpegOptions {
    int inputColorSpace = 2;   // a J_COLOR_SPACE: 1 gray, 2 RGB, 4 CMYK
    int storedColorSpace = -1; // a J_COLOR_SPACE to store, or -1 for libjpeg's default
    int quality = 90;
    bool progressive = false;
    int adobeMarker = -1; // 0 or 1 forces the APP14 marker off or on; -1 keeps the default
};

// A JPEG of width x height pixels with components bytes each (rows top down).
std::string encodeJpeg(const unsigned char *pixels, int width, int height, int components,
                       const JpegOptions &options = {});

// PNG rows of rowBytes each with the Up filter (each stored byte the
// difference from the byte above), as a Flate predictor of 10 or more reads them.
std::string pngUpRows(const std::string &plain, size_t rowBytes);

// A photo-like picture of width x height pixels with components bytes each:
// smooth gradients plus a little noise.
std::string photoPicture(int width, int height, int components, std::mt19937 &random);
