/*
 * Turns a bitmap into an uncompressed Targa file in one pass: header, colour map if there is one,
 * rows from the bottom up, footer. The checks all come before the first byte, so a refused image
 * leaves the file untouched. One row buffer is refilled for each row, with the conversion chosen
 * by the output depth. Write results are not looked at on the way; the answer comes from the
 * sink's final flush.
 */
#include "app/writers/TgaWriter.h"

#include "app/writers/BitmapConvert.h"
#include "app/writers/FileSink.h"

#include <vector>

bool writeTga(const Bitmap &image, int bitsPerPixel, std::FILE *file)
{
    const int32_t width = image.width();
    const int32_t height = image.height();
    if (width > 0xffff || height > 0xffff)
        return false;
    // 16-bit output is made from 24-bit pixels, so 16 gives an input depth of 24. So does an
    // unsupported depth such as 15, which is why the next test also checks bitsPerPixel itself.
    const int inBits = bitsPerPixel == 8 ? 8 : (bitsPerPixel == 32 ? 32 : 24);
    if (image.bitCount() != inBits ||
        (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32))
        return false;
    const bool colourMapped = bitsPerPixel == 8 && !isGrayPalette(image.colours);
    const size_t entries = colourMapped ? image.colours.size() : 0;
    if (bitsPerPixel == 8 && (image.colours.empty() || image.colours.size() > 256))
        return false;

    FileSink out(file);
    out.byte(0);                                              // no image id
    out.byte(colourMapped ? 1 : 0);                           // colour map present
    out.byte(bitsPerPixel == 8 ? (colourMapped ? 1 : 3) : 2); // mapped, gray or true colour
    out.u16le(0);                                             // first map entry
    out.u16le(static_cast<uint32_t>(entries));
    out.byte(colourMapped ? 24 : 0);
    out.u16le(0); // x origin
    out.u16le(0); // y origin
    out.u16le(static_cast<uint32_t>(width));
    out.u16le(static_cast<uint32_t>(height));
    out.byte(static_cast<uint8_t>(bitsPerPixel));
    out.byte(bitsPerPixel == 32 ? 8 : 0); // alpha bits; rows bottom first
    for (size_t i = 0; i < entries; ++i) {
        const RgbQuad &c = image.colours[i];
        const uint8_t bgr[3] = {c.blue, c.green, c.red};
        out.bytes(bgr, 3);
    }

    // Sized for every possible index, so one beyond a short gray table gives level 0 instead of
    // reading past the end.
    std::vector<uint8_t> levels(256, 0);
    if (bitsPerPixel == 8 && !colourMapped) {
        for (size_t i = 0; i < image.colours.size(); ++i)
            levels[i] = image.colours[i].red;
    }
    // A plane of the wrong size counts as no alpha; the pixels are then written as 255.
    const bool alpha =
        bitsPerPixel == 32 && image.alpha.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> row(static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel / 8));
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t *in = image.row(y);
        switch (bitsPerPixel) {
        case 8:
            for (int32_t x = 0; x < width; ++x)
                row[x] = colourMapped ? in[x] : levels[in[x]];
            break;
        case 16:
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t *p = in + 3 * static_cast<size_t>(x);
                // For example blue 0, green 128, red 255 gives 0x8000 | 31 << 10 | 16 << 5 =
                // 0xfe00, stored low byte first as 00 fe.
                const unsigned v =
                    0x8000u | (unsigned(p[2] >> 3) << 10) | (unsigned(p[1] >> 3) << 5) | (p[0] >> 3);
                row[2 * x] = static_cast<uint8_t>(v);
                row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
            }
            break;
        case 24:
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = in[i];
            break;
        default: {
            // Alpha rows are stored bottom first, like the pixels.
            const uint8_t *a =
                alpha ? image.alpha.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width)
                      : nullptr;
            for (int32_t x = 0; x < width; ++x) {
                row[4 * x] = in[4 * x];
                row[4 * x + 1] = in[4 * x + 1];
                row[4 * x + 2] = in[4 * x + 2];
                row[4 * x + 3] = a != nullptr ? a[x] : 255;
            }
            break;
        }
        }
        out.bytes(row.data(), row.size());
    }

    // Version 2 footer without extension or developer areas.
    out.u32le(0);
    out.u32le(0);
    // 17 characters plus the string's terminating zero, which is part of the signature.
    out.bytes("TRUEVISION-XFILE.", 18);
    return out.flush();
}
