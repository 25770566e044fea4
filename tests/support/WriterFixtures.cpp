/*
 * Makes repeatable pixel and profile data for tests, plus the reference answer to compare with.
 * Pixels and alpha come from plain arithmetic on the coordinates, so equal arguments give equal
 * images. expectedRgba turns such a bitmap into top-down RGBA through readRowBgr, whatever its bit
 * depth.
 */
#include "support/WriterFixtures.h"

#include "app/writers/BitmapConvert.h"

#include <cstring>
#include <fstream>
#include <iterator>

std::unique_ptr<Bitmap> patternBitmap(int32_t width, int32_t height, int bitCount, bool alpha, bool grayTable)
{
    BitmapInfoHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = static_cast<uint16_t>(bitCount);
    std::vector<RgbQuad> table;
    if (bitCount <= 8) {
        if (grayTable) {
            table = grayRamp(bitCount);
        } else {
            // The channels wrap modulo 256 by the cast: entry 7 gets 259, stored as 3, then 178
            // and 139.
            for (unsigned i = 0; i < (1u << bitCount); ++i)
                table.push_back(RgbQuad{uint8_t(37 * i), uint8_t(255 - 11 * i), uint8_t(90 + 7 * i), 0});
        }
    }
    auto bitmap = Bitmap::create(header, table.data(), static_cast<int>(table.size()));
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *row = bitmap->row(y);
        for (int32_t x = 0; x < width; ++x) {
            const auto v = static_cast<unsigned>(x * 7 + y * 13 + ((x * y) % 5));
            switch (bitCount) {
            case 1:
                // The leftmost pixel is the high bit. At x = 1, y = 0, v is 7, so bit 6 (0x40) is
                // set. The OR relies on rows that start out zero.
                row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | ((v & 1) << (7 - (x & 7))));
                break;
            case 4:
                // Even x fills the high nibble, odd x the low one: v = 13 at x = 0, y = 1 gives
                // 0xD0.
                row[x >> 1] = static_cast<uint8_t>(row[x >> 1] | ((x & 1) ? (v & 15) : ((v & 15) << 4)));
                break;
            case 8:
                row[x] = static_cast<uint8_t>(v);
                break;
            default: {
                const int size = bitCount / 8;
                row[size * x] = static_cast<uint8_t>(v);
                row[size * x + 1] = static_cast<uint8_t>(3 * x);
                row[size * x + 2] = static_cast<uint8_t>(255 - 5 * y);
                break;
            }
            }
        }
    }
    if (alpha) {
        bitmap->alpha.resize(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < bitmap->alpha.size(); ++i)
            bitmap->alpha[i] = static_cast<uint8_t>(i * 29);
    }
    return bitmap;
}

std::vector<uint8_t> expectedRgba(const Bitmap &bitmap)
{
    const int32_t width = bitmap.width();
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> bgr(3 * static_cast<size_t>(width));
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        readRowBgr(bitmap, y, bgr.data());
        for (int32_t x = 0; x < width; ++x) {
            rgba.push_back(bgr[3 * x + 2]);
            rgba.push_back(bgr[3 * x + 1]);
            rgba.push_back(bgr[3 * x]);
            // The alpha plane is stored bottom row first while y counts from the top: with width 4
            // and height 3, pixel x = 1, y = 0 reads index 9. Without a plane the pixel counts as
            // opaque.
            const size_t stored = static_cast<size_t>(bitmap.height() - 1 - y) * width + x;
            rgba.push_back(bitmap.alpha.empty() ? 255 : bitmap.alpha[stored]);
        }
    }
    return rgba;
}

std::vector<uint8_t> fakeIccProfile(const char space[4], size_t size)
{
    std::vector<uint8_t> profile(size, 0);
    // The size is stored big-endian: 300 becomes 0, 0, 1, 44. It must be at least 40, because
    // "acsp" fills bytes 36 to 39.
    profile[0] = static_cast<uint8_t>(size >> 24);
    profile[1] = static_cast<uint8_t>(size >> 16);
    profile[2] = static_cast<uint8_t>(size >> 8);
    profile[3] = static_cast<uint8_t>(size);
    std::memcpy(&profile[12], "mntr", 4);
    std::memcpy(&profile[16], space, 4);
    std::memcpy(&profile[20], "XYZ ", 4);
    std::memcpy(&profile[36], "acsp", 4);
    for (size_t i = 128; i < size; ++i)
        profile[i] = static_cast<uint8_t>(i);
    return profile;
}

std::vector<uint8_t> readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened yields an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
