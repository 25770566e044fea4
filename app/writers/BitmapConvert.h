// BitmapConvert: reads any bitmap as colour or gray rows and changes its depth
// to 24 or 32 bits (blue-green-red) or 8-bit gray, plus the palette facts the
// writers choose their encodings by.
#pragma once

#include "filters/Bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

// Whether the bitmap's header, stride and pixel buffer agree, so that every
// row of width pixels can be read. Depths 1, 4, 8, 16 (5-5-5), 24 and 32.
bool isReadableBitmap(const Bitmap &bitmap);

// Colour of palette entry index; an index past the end of the table reads as
// black, so a short colour table never reads outside it.
RgbQuad paletteEntry(const Bitmap &bitmap, unsigned index);

// Palette index of pixel x of a stored row of a 1, 4 or 8 bit bitmap.
inline unsigned indexAt(const uint8_t *row, int bitCount, int32_t x)
{
    switch (bitCount) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
        return (x & 1) ? (row[x >> 1] & 0x0fu) : (row[x >> 1] >> 4);
    default:
        return row[x];
    }
}

// Image row y (counted from the top) as width blue-green-red triples.
void readRowBgr(const Bitmap &bitmap, int32_t y, uint8_t *bgr);

// Image row y as width gray levels (luma of the colours).
void readRowGray(const Bitmap &bitmap, int32_t y, uint8_t *gray);

// Luma of a colour, rounded: 0.299 R + 0.587 G + 0.114 B. Exact for grays.
inline uint8_t lumaOf(unsigned red, unsigned green, unsigned blue)
{
    return static_cast<uint8_t>((299 * red + 587 * green + 114 * blue + 500) / 1000);
}

// Whether every pixel of the bitmap is a gray (red = green = blue).
bool isGrayImage(const Bitmap &bitmap);

// Whether every entry of the table is a gray.
bool isGrayPalette(const std::vector<RgbQuad> &colours);

// Whether the table is the even ramp of 2^bitCount grays from black to white
// (entry i is i * 255 / (2^bitCount - 1)), so indices are gray samples.
bool isGrayRamp(const std::vector<RgbQuad> &colours, int bitCount);

// The even ramp of 2^bitCount grays.
std::vector<RgbQuad> grayRamp(int bitCount);

// A copy at 24 (blue-green-red) or 32 (blue-green-red-reserved, reserved 0)
// bits per pixel; null when the bitmap cannot be read or the copy not made.
std::unique_ptr<Bitmap> convertToBgr(const Bitmap &bitmap, int bitCount);

// An 8-bit copy whose pixels are gray levels under the full gray ramp.
std::unique_ptr<Bitmap> convertToGray8(const Bitmap &bitmap);

// Bytes that hold width pixels of bitCount bits, without row padding.
uint64_t packedRowBytes(int32_t width, int bitCount);

// Copies the packedRowBytes of image row y to out, with the unused low bits
// of the last byte cleared.
void copyPackedRow(const Bitmap &bitmap, int32_t y, uint8_t *out);
