// JpegDecoder: JPEG data (the DCT filter) to its samples, through libjpeg-turbo.
#pragma once

#include "pdf/StreamDecoder.h"

#include <cstddef>
#include <cstdint>

// Largest image, in pixels, that the DCT filter decodes.
constexpr uint64_t maxJpegPixels = uint64_t(1) << 28;

// /ColorTransform when the filter's parameters do not give it.
constexpr int defaultColorTransform = -1;

// Decodes JPEG data (baseline or progressive) into rows of interleaved 8-bit
// components, top row first: gray; RGB (YCbCr data converted); CMYK as stored
// (YCCK data converted to CMYK first). Adobe's inverted CMYK values are left
// as they are: the image's /Decode array says how to read them. Without an
// Adobe marker, colorTransform decides whether three or four components are
// colour-transformed (1: YCbCr or YCCK, 0: RGB or CMYK as stored;
// defaultColorTransform: transformed for three components, not for four).
// Produces at most outputLimit bytes (the rows below are not decoded); info
// gets the components, 8 bits and the size. False when the data cannot be
// decoded or the image has more than maxPixels pixels.
bool decodeJpeg(const unsigned char *input, size_t inputLength, int colorTransform, size_t outputLimit,
                DecodedBytes &output, uint64_t maxPixels = maxJpegPixels);
