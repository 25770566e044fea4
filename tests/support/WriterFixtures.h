// Small bitmaps and ICC profiles shared by the writer tests.
#pragma once

#include "filters/Bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A width x height bitmap of bitCount bits (1, 8 with the gray ramp, or 4
// and 8 with a colour table, 24, 32) whose pixels vary with x and y; at 32
// bits with alpha it also gets an alpha plane that varies.
std::unique_ptr<Bitmap> patternBitmap(int32_t width, int32_t height, int bitCount, bool alpha = false,
                                      bool grayTable = false);

// The image as top-down red-green-blue-alpha bytes, read through its table.
std::vector<uint8_t> expectedRgba(const Bitmap &bitmap);

// A minimal ICC profile header of the given data colour space ("RGB ",
// "GRAY", "CMYK") padded to size bytes.
std::vector<uint8_t> fakeIccProfile(const char space[4], size_t size = 300);

std::vector<uint8_t> readBytes(const std::string &path);
