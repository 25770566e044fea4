/*
 * Writes the file header, the info header, the colour table and the pixel rows in one forward
 * pass. The sizes and offsets in the headers are therefore computed before the first byte goes
 * out, and unsupported images are refused before then too.
 */
#include "app/writers/BmpWriter.h"

#include "app/writers/BitmapConvert.h"
#include "app/writers/FileSink.h"

#include <vector>

bool writeBmp(const Bitmap &image, std::FILE *file)
{
    const int bits = image.bitCount();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    // Palette images get a full table, unused entries black: some readers
    // take a short table's size for the depth.
    const uint32_t entries = bits <= 8 ? (1u << bits) : 0;
    if (bits <= 8 && (image.colours.empty() || image.colours.size() > entries))
        return false;
    const uint64_t stride = Bitmap::strideFor(image.width(), bits);
    const uint64_t pixelBytes = stride * static_cast<uint64_t>(image.height());
    // File header, info header and 4 bytes per table entry: 54 without a table, 54 + 4 * 256 =
    // 1078 at 8 bits.
    const uint64_t offset = 14 + 40 + 4 * uint64_t(entries);
    const uint64_t fileSize = offset + pixelBytes;
    // The size fields are 32 bits wide; a larger total would be cut off by the casts below.
    if (fileSize > 0xffffffffu)
        return false;

    FileSink out(file);
    out.bytes("BM", 2);
    out.u32le(static_cast<uint32_t>(fileSize));
    out.u32le(0);
    out.u32le(static_cast<uint32_t>(offset));

    out.u32le(40);
    out.u32le(static_cast<uint32_t>(image.width()));
    out.u32le(static_cast<uint32_t>(image.height()));
    out.u16le(1);
    out.u16le(static_cast<uint32_t>(bits));
    out.u32le(0); // uncompressed
    out.u32le(static_cast<uint32_t>(pixelBytes));
    out.u32le(static_cast<uint32_t>(image.header.xPelsPerMeter));
    out.u32le(static_cast<uint32_t>(image.header.yPelsPerMeter));
    out.u32le(entries);
    out.u32le(0);
    for (uint32_t i = 0; i < entries; ++i) {
        const RgbQuad c = paletteEntry(image, i);
        const uint8_t quad[4] = {c.blue, c.green, c.red, 0};
        out.bytes(quad, 4);
    }

    // Rows bottom first, as the bitmap stores them, with the padding cleared.
    std::vector<uint8_t> row(stride, 0);
    for (int32_t y = image.height() - 1; y >= 0; --y) {
        // Only the packed bytes are overwritten; the padding keeps its zeros from the vector's
        // construction.
        copyPackedRow(image, y, row.data());
        // Comes after the copy, which brings in the source's own fourth bytes.
        if (bits == 32) {
            for (int32_t x = 0; x < image.width(); ++x)
                row[4 * static_cast<size_t>(x) + 3] = 255;
        }
        out.bytes(row.data(), row.size());
    }
    return out.flush();
}
