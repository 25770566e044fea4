/*
 * Turns stored bitmap rows of several depths into two common forms, blue-green-red triples and
 * gray levels, and builds whole-image checks and copies on them. isReadableBitmap is the gate: the
 * two convert functions call it themselves, while the row readers and isGrayImage do no such check
 * and expect a bitmap that passes it. For palette depths the table is first expanded to all 2^bits
 * entries, so pixel indices need no range check.
 */
#include "app/writers/BitmapConvert.h"

#include <array>

namespace
{

bool isIndexed(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8;
}

uint8_t expand5(unsigned v)
{
    // Repeats the top bits in the low three, so the ends of the range stay exact: 0 gives 0, 16
    // gives 128 + 4 = 132, 31 gives 248 + 7 = 255.
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}

} // namespace

bool isReadableBitmap(const Bitmap &bitmap)
{
    const int bits = bitmap.bitCount();
    if (!isIndexed(bits) && bits != 16 && bits != 24 && bits != 32)
        return false;
    // Must come before the size calculation below, where a negative height would wrap to a huge
    // unsigned one.
    if (bitmap.width() <= 0 || bitmap.height() <= 0)
        return false;
    // A stride other than the one width and depth imply is refused, even a larger one.
    const uint64_t stride = Bitmap::strideFor(bitmap.width(), bits);
    if (stride != bitmap.stride())
        return false;
    return stride * static_cast<uint64_t>(bitmap.height()) <= bitmap.pixels.size();
}

RgbQuad paletteEntry(const Bitmap &bitmap, unsigned index)
{
    if (index < bitmap.colours.size())
        return bitmap.colours[index];
    return RgbQuad{};
}

void readRowBgr(const Bitmap &bitmap, int32_t y, uint8_t *bgr)
{
    const uint8_t *row = bitmap.row(y);
    const int32_t width = bitmap.width();
    const int bits = bitmap.bitCount();
    if (isIndexed(bits)) {
        // Look the entries up once, so a short table costs nothing per pixel.
        std::array<RgbQuad, 256> table{};
        const unsigned entries = 1u << bits;
        for (unsigned i = 0; i < entries; ++i)
            table[i] = paletteEntry(bitmap, i);
        for (int32_t x = 0; x < width; ++x) {
            const RgbQuad &c = table[indexAt(row, bits, x)];
            bgr[0] = c.blue;
            bgr[1] = c.green;
            bgr[2] = c.red;
            bgr += 3;
        }
        return;
    }
    switch (bits) {
    case 16:
        for (int32_t x = 0; x < width; ++x) {
            // Low byte first; blue is in the lowest five bits, red in bits 10 to 14, and the top
            // bit is ignored. 0x7c00 becomes pure red: 0, 0, 255.
            const unsigned v = row[2 * x] | (unsigned(row[2 * x + 1]) << 8);
            bgr[0] = expand5(v & 31);
            bgr[1] = expand5((v >> 5) & 31);
            bgr[2] = expand5((v >> 10) & 31);
            bgr += 3;
        }
        break;
    case 24:
        for (int32_t x = 0; x < 3 * width; ++x)
            bgr[x] = row[x];
        break;
    // 32 bits on a readable bitmap; the fourth byte of each pixel is dropped.
    default:
        for (int32_t x = 0; x < width; ++x) {
            bgr[0] = row[4 * x];
            bgr[1] = row[4 * x + 1];
            bgr[2] = row[4 * x + 2];
            bgr += 3;
        }
        break;
    }
}

void readRowGray(const Bitmap &bitmap, int32_t y, uint8_t *gray)
{
    const int32_t width = bitmap.width();
    const int bits = bitmap.bitCount();
    if (isIndexed(bits)) {
        std::array<uint8_t, 256> table{};
        const unsigned entries = 1u << bits;
        for (unsigned i = 0; i < entries; ++i) {
            const RgbQuad c = paletteEntry(bitmap, i);
            table[i] = lumaOf(c.red, c.green, c.blue);
        }
        const uint8_t *row = bitmap.row(y);
        for (int32_t x = 0; x < width; ++x)
            gray[x] = table[indexAt(row, bits, x)];
        return;
    }
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * 3);
    readRowBgr(bitmap, y, bgr.data());
    for (int32_t x = 0; x < width; ++x)
        gray[x] = lumaOf(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]);
}

bool isGrayPalette(const std::vector<RgbQuad> &colours)
{
    // An empty table passes as gray.
    for (const RgbQuad &c : colours) {
        if (c.red != c.green || c.green != c.blue)
            return false;
    }
    return true;
}

std::vector<RgbQuad> grayRamp(int bitCount)
{
    const unsigned entries = 1u << bitCount;
    std::vector<RgbQuad> ramp(entries);
    for (unsigned i = 0; i < entries; ++i) {
        // 1, 15 and 255 all divide 255, so at 1, 4 and 8 bits no level is rounded: 4 bits step by
        // 17, 8 bits by 1. bitCount must be at least 1, or the divisor is zero.
        const auto level = static_cast<uint8_t>(i * 255 / (entries - 1));
        ramp[i] = RgbQuad{level, level, level, 0};
    }
    return ramp;
}

bool isGrayRamp(const std::vector<RgbQuad> &colours, int bitCount)
{
    if (bitCount != 1 && bitCount != 4 && bitCount != 8)
        return false;
    const std::vector<RgbQuad> ramp = grayRamp(bitCount);
    if (colours.size() != ramp.size())
        return false;
    for (size_t i = 0; i < ramp.size(); ++i) {
        if (colours[i].red != ramp[i].red || colours[i].green != ramp[i].green ||
            colours[i].blue != ramp[i].blue)
            return false;
    }
    return true;
}

bool isGrayImage(const Bitmap &bitmap)
{
    const int bits = bitmap.bitCount();
    const int32_t width = bitmap.width();
    if (isIndexed(bits)) {
        // Entries past the table read as black, which is gray.
        const unsigned entries = 1u << bits;
        std::array<bool, 256> gray{};
        bool allGray = true;
        for (unsigned i = 0; i < entries; ++i) {
            const RgbQuad c = paletteEntry(bitmap, i);
            gray[i] = c.red == c.green && c.green == c.blue;
            allGray = allGray && gray[i];
        }
        // A fully gray table settles it without reading pixels. Otherwise a coloured entry counts
        // only if some pixel uses it.
        if (allGray)
            return true;
        for (int32_t y = 0; y < bitmap.height(); ++y) {
            const uint8_t *row = bitmap.row(y);
            for (int32_t x = 0; x < width; ++x) {
                if (!gray[indexAt(row, bits, x)])
                    return false;
            }
        }
        return true;
    }
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * 3);
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        readRowBgr(bitmap, y, bgr.data());
        for (int32_t x = 0; x < width; ++x) {
            if (bgr[3 * x] != bgr[3 * x + 1] || bgr[3 * x + 1] != bgr[3 * x + 2])
                return false;
        }
    }
    return true;
}

std::unique_ptr<Bitmap> convertToBgr(const Bitmap &bitmap, int bitCount)
{
    if ((bitCount != 24 && bitCount != 32) || !isReadableBitmap(bitmap))
        return nullptr;
    // Size and resolution carry over; the fields that describe depth, compression and palette are
    // replaced to fit the new layout.
    BitmapInfoHeader header = bitmap.header;
    header.bitCount = static_cast<uint16_t>(bitCount);
    header.compression = 0;
    header.clrUsed = 0;
    header.clrImportant = 0;
    auto copy = Bitmap::create(header);
    if (!copy)
        return nullptr;
    const int32_t width = bitmap.width();
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * 3);
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        uint8_t *out = copy->row(y);
        if (bitCount == 24) {
            readRowBgr(bitmap, y, out);
            continue;
        }
        // readRowBgr packs three bytes per pixel, so 32-bit output goes through bgr and is spread
        // out to four.
        readRowBgr(bitmap, y, bgr.data());
        for (int32_t x = 0; x < width; ++x) {
            out[4 * x] = bgr[3 * x];
            out[4 * x + 1] = bgr[3 * x + 1];
            out[4 * x + 2] = bgr[3 * x + 2];
        }
    }
    return copy;
}

std::unique_ptr<Bitmap> convertToGray8(const Bitmap &bitmap)
{
    if (!isReadableBitmap(bitmap))
        return nullptr;
    BitmapInfoHeader header = bitmap.header;
    header.bitCount = 8;
    header.compression = 0;
    // With all 256 ramp entries in place, index and gray level are the same number, so readRowGray
    // can write straight into the copy.
    header.clrUsed = 256;
    header.clrImportant = 0;
    const std::vector<RgbQuad> ramp = grayRamp(8);
    auto copy = Bitmap::create(header, ramp.data(), static_cast<int>(ramp.size()));
    if (!copy)
        return nullptr;
    for (int32_t y = 0; y < bitmap.height(); ++y)
        readRowGray(bitmap, y, copy->row(y));
    return copy;
}

uint64_t packedRowBytes(int32_t width, int bitCount)
{
    // Rounded up to whole bytes in 64-bit arithmetic: 5 pixels of 4 bits are 20 bits, so 3 bytes.
    return (static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) + 7) / 8;
}

void copyPackedRow(const Bitmap &bitmap, int32_t y, uint8_t *out)
{
    const uint64_t bytes = packedRowBytes(bitmap.width(), bitmap.bitCount());
    const uint8_t *in = bitmap.row(y);
    for (uint64_t i = 0; i < bytes; ++i)
        out[i] = in[i];
    const auto usedBits =
        static_cast<unsigned>((static_cast<uint64_t>(bitmap.width()) * bitmap.bitCount()) % 8);
    // The leftmost pixel sits in the high bits, so the mask keeps the top usedBits: 5 pixels of 4
    // bits leave 4, mask 0xf0. With 0 left over the last byte is full and the mask would wipe it,
    // hence the test.
    if (usedBits != 0)
        out[bytes - 1] = static_cast<uint8_t>(out[bytes - 1] & (0xffu << (8 - usedBits)));
}
