/*
 * Writes a bitmap as a 128-byte header, run-length coded lines and, for 8-bit images, a colour
 * table at the end. Sizes, depths and palettes that do not fit are refused before the first byte
 * goes out. Each line is spread over one buffer per plane, the planes are coded one after another,
 * and a FileSink carries the bytes and gives the final result when flushed.
 */
#include "app/writers/PcxWriter.h"

#include "app/writers/BitmapConvert.h"
#include "app/writers/FileSink.h"

#include <vector>

namespace
{

// Run-length codes one plane of a line: a byte of 0xC0 | n (n up to 63)
// repeats the next byte n times; bytes below 0xC0 stand for themselves.
void encodePlane(const uint8_t *data, size_t size, std::vector<uint8_t> &out)
{
    size_t i = 0;
    while (i < size) {
        size_t run = 1;
        // The count has six bits, so 100 equal bytes become runs of 63 and 37.
        while (i + run < size && run < 63 && data[i + run] == data[i])
            ++run;
        // A single byte of 0xc0 or more would be read as a count, so it goes out as a run of one:
        // 0xc5 becomes 0xc1 0xc5.
        if (run > 1 || data[i] >= 0xc0)
            out.push_back(static_cast<uint8_t>(0xc0 | run));
        out.push_back(data[i]);
        i += run;
    }
}

} // namespace

bool writePcx(const Bitmap &image, std::FILE *file)
{
    const int bits = image.bitCount();
    const int32_t width = image.width();
    const int32_t height = image.height();
    if (width > 0xffff || height > 0xffff)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return false;
    if (bits <= 8 && (image.colours.empty() || image.colours.size() > (1u << bits)))
        return false;

    const int planes = bits == 4 ? 4 : (bits == 24 ? 3 : 1);
    const int planeBits = bits == 8 || bits == 24 ? 8 : 1;
    uint64_t lineBytes = packedRowBytes(width, planeBits);
    lineBytes += lineBytes & 1; // each plane line holds an even number of bytes
    // A width that fits can still fail here: 65535 pixels at 8 bits are rounded up to 65536 bytes.
    if (lineBytes > 0xffff)
        return false;

    FileSink out(file);
    out.byte(0x0a); // maker
    out.byte(5);    // version with a 256-colour table
    out.byte(1);    // run-length encoding
    out.byte(static_cast<uint8_t>(planeBits));
    out.u16le(0);
    out.u16le(0);
    // The header holds the last column and row, not the size.
    out.u16le(static_cast<uint32_t>(width - 1));
    out.u16le(static_cast<uint32_t>(height - 1));
    out.u16le(72);
    out.u16le(72);
    // Header table: the 16 colours of a 4-bit image, black and white otherwise.
    for (unsigned i = 0; i < 16; ++i) {
        RgbQuad c{};
        if (bits == 4)
            c = paletteEntry(image, i);
        else if (i == 1)
            c = RgbQuad{255, 255, 255, 0};
        const uint8_t rgb[3] = {c.red, c.green, c.blue};
        out.bytes(rgb, 3);
    }
    out.byte(0);
    out.byte(static_cast<uint8_t>(planes));
    out.u16le(static_cast<uint32_t>(lineBytes));
    out.u16le(isGrayPalette(image.colours) && bits <= 8 ? 2 : 1);
    out.u16le(0);
    out.u16le(0);
    // Fills the header up to the 128 bytes after which readers expect the pixels.
    out.zeros(54);

    std::vector<std::vector<uint8_t>> plane(planes, std::vector<uint8_t>(lineBytes, 0));
    std::vector<uint8_t> coded;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *in = image.row(y);
        // The 4-bit case only sets bits, so ones left from the line before would show through.
        for (auto &p : plane)
            std::fill(p.begin(), p.end(), 0);
        switch (bits) {
        case 1:
            copyPackedRow(image, y, plane[0].data());
            break;
        case 4:
            for (int32_t x = 0; x < width; ++x) {
                const unsigned index = indexAt(in, 4, x);
                // Bit p of the index goes to plane p: index 5 at x = 10 sets 0x20 in byte 1 of
                // planes 0 and 2.
                for (int p = 0; p < 4; ++p) {
                    if (index & (1u << p))
                        plane[p][x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
                }
            }
            break;
        case 8:
            for (int32_t x = 0; x < width; ++x)
                plane[0][x] = in[x];
            break;
        default:
            for (int32_t x = 0; x < width; ++x) {
                plane[0][x] = in[3 * x + 2];
                plane[1][x] = in[3 * x + 1];
                plane[2][x] = in[3 * x];
            }
            break;
        }
        coded.clear();
        // Planes are coded separately, so no run crosses from one into the next.
        for (const auto &p : plane)
            encodePlane(p.data(), p.size(), coded);
        out.bytes(coded.data(), coded.size());
    }

    // Readers find the table by stepping 769 bytes back from the end of the file, so all 256
    // entries are written, even for a shorter palette.
    if (bits == 8) {
        out.byte(0x0c);
        for (unsigned i = 0; i < 256; ++i) {
            const RgbQuad c = paletteEntry(image, i);
            const uint8_t rgb[3] = {c.red, c.green, c.blue};
            out.bytes(rgb, 3);
        }
    }
    return out.flush();
}
