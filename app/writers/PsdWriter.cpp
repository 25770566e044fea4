/*
 * Writes a flattened layered-image file in one pass over the output, after compressing all pixel
 * data in memory. The bitmap's depth and colour table select the colour mode, which in turn
 * decides the channel count, the colour table section and which ICC profile is acceptable. Lines
 * are packed channel by channel, top row first, with their lengths gathered alongside, because the
 * format wants the full length table ahead of the data.
 */
#include "app/writers/PsdWriter.h"

#include "app/writers/BitmapConvert.h"
#include "app/writers/FileSink.h"
#include "app/writers/IccProfile.h"
#include "app/writers/PackBits.h"

#include <vector>

namespace
{
constexpr int32_t maxSide = 30000;
}

bool writePsd(const Bitmap &image, std::FILE *file)
{
    const int bits = image.bitCount();
    const int32_t width = image.width();
    const int32_t height = image.height();
    if (width > maxSide || height > maxSide)
        return false;
    if (bits != 1 && bits != 8 && bits != 24)
        return false;
    if (bits <= 8 && (image.colours.empty() || image.colours.size() > (1u << bits)))
        return false;

    const bool gray = bits == 8 && isGrayPalette(image.colours);
    const int channels = bits == 24 ? 3 : 1;
    // The format's mode numbers: 0 bitmap, 1 grayscale, 2 indexed, 3 RGB.
    const uint32_t mode = bits == 1 ? 0 : (bits == 24 ? 3 : (gray ? 1 : 2));
    const size_t lineBytes =
        bits == 1 ? static_cast<size_t>(packedRowBytes(width, 1)) : static_cast<size_t>(width);

    // Pack every channel line first: the counts come before the data.
    std::vector<uint8_t> packed;
    std::vector<uint16_t> counts;
    counts.reserve(static_cast<size_t>(channels) * static_cast<size_t>(height));
    std::vector<uint8_t> line(lineBytes);
    // Sized for every possible 8-bit index, so a pixel beyond a short colour table reads 0. Red
    // alone is enough, as levels is used just for all-gray tables.
    std::vector<uint8_t> levels(256, 0);
    for (size_t i = 0; i < image.colours.size() && i < 256; ++i)
        levels[i] = image.colours[i].red;
    for (int c = 0; c < channels; ++c) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t *in = image.row(y);
            if (bits == 1) {
                // Bitmap mode stores 1 for black.
                copyPackedRow(image, y, line.data());
                for (auto &b : line)
                    b = static_cast<uint8_t>(~b);
                // Inverting turns zero padding bits into ones, so they are cleared again. At width
                // 10 the last byte has 2 used bits and is masked with 0xC0; at a multiple of 8
                // there is no padding to clear.
                const unsigned usedBits = static_cast<unsigned>(width % 8);
                if (usedBits != 0)
                    line.back() = static_cast<uint8_t>(line.back() & (0xffu << (8 - usedBits)));
            } else if (bits == 8) {
                for (int32_t x = 0; x < width; ++x)
                    line[x] = gray ? levels[in[x]] : in[x];
            } else {
                // Pixels are stored blue first, so channel 0 takes offset 2 (red) and channel 2
                // takes offset 0 (blue).
                for (int32_t x = 0; x < width; ++x)
                    line[x] = in[3 * x + 2 - c]; // red, green, blue planes
            }
            const size_t before = packed.size();
            packBits(line.data(), line.size(), packed);
            // The length fits 16 bits: a line has at most 30000 bytes, and PackBits adds about one
            // byte per 128 to data that does not compress.
            counts.push_back(static_cast<uint16_t>(packed.size() - before));
        }
    }

    FileSink out(file);
    out.bytes("8BPS", 4);
    out.u16be(1);
    out.zeros(6);
    out.u16be(static_cast<uint32_t>(channels));
    // Height comes before width in this header.
    out.u32be(static_cast<uint32_t>(height));
    out.u32be(static_cast<uint32_t>(width));
    out.u16be(bits == 1 ? 1 : 8);
    out.u16be(mode);
    if (mode == 2) {
        // 3 * 256 bytes, stored as all reds, then all greens, then all blues, and not as triples.
        out.u32be(768);
        for (int c = 0; c < 3; ++c) {
            for (unsigned i = 0; i < 256; ++i) {
                const RgbQuad e = paletteEntry(image, i);
                out.byte(c == 0 ? e.red : (c == 1 ? e.green : e.blue));
            }
        }
    } else {
        out.u32be(0);
    }
    // Image resources: the ICC profile (resource 1039) when it fits the mode.
    const bool icc = mode != 0 &&
                     iccProfileFits(image.iccProfile, mode == 1 ? IccSpace::Gray : IccSpace::Rgb) &&
                     image.iccProfile.size() < 0x7fff0000u;
    // Bitmap mode carries no profile, and indexed mode takes an RGB one. The size limit keeps the
    // padded total below within 32 bits.
    if (icc) {
        const auto size = static_cast<uint32_t>(image.iccProfile.size());
        const uint32_t padded = size + (size & 1);
        // The section length counts signature, id, name, size field and padded data, whereas the
        // resource's own size leaves the padding out: a profile of 3001 bytes gives 3014 here and
        // 3001 below.
        out.u32be(4 + 2 + 2 + 4 + padded);
        out.bytes("8BIM", 4);
        out.u16be(1039);
        out.u16be(0); // empty name, padded to an even length
        out.u32be(size);
        out.bytes(image.iccProfile.data(), size);
        if (size & 1)
            out.byte(0);
    } else {
        out.u32be(0);
    }
    out.u32be(0); // layers and masks
    out.u16be(1); // PackBits
    // One length per line, all lines of the first channel before those of the next, matching the
    // order of the packed data.
    for (uint16_t n : counts)
        out.u16be(n);
    out.bytes(packed.data(), packed.size());
    return out.flush();
}
