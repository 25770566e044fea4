#include "app/writers/PictWriter.h"

#include "app/writers/BitmapConvert.h"
#include "app/writers/FileSink.h"
#include "app/writers/PackBits.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr int32_t maxSide = 32767;
constexpr uint32_t resolution72 = 0x00480000; // 72 dpi as 16.16 fixed point

void rect(FileSink &out, int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    out.u16be(static_cast<uint32_t>(top));
    out.u16be(static_cast<uint32_t>(left));
    out.u16be(static_cast<uint32_t>(bottom));
    out.u16be(static_cast<uint32_t>(right));
}

// The pixel map fields after rowBytes and the bounds.
void pixMapFields(FileSink &out, uint32_t packType, uint32_t pixelType, uint32_t pixelSize,
                  uint32_t components, uint32_t componentSize)
{
    out.u16be(0); // version
    out.u16be(packType);
    out.u32be(0); // packed size
    out.u32be(resolution72);
    out.u32be(resolution72);
    out.u16be(pixelType);
    out.u16be(pixelSize);
    out.u16be(components);
    out.u16be(componentSize);
    out.u32be(0); // plane bytes
    out.u32be(0); // colour table handle
    out.u32be(0); // reserved
}

// One row of pixel data: raw when rows are under 8 bytes, else PackBits with
// a byte count, a word when rows are over 250 bytes.
void rowData(FileSink &out, const std::vector<uint8_t> &row, uint32_t rowBytes, std::vector<uint8_t> &packed)
{
    if (rowBytes < 8) {
        out.bytes(row.data(), rowBytes);
        return;
    }
    packed.clear();
    packBits(row.data(), row.size(), packed);
    if (rowBytes > 250)
        out.u16be(static_cast<uint32_t>(packed.size()));
    else
        out.byte(static_cast<uint8_t>(packed.size()));
    out.bytes(packed.data(), packed.size());
}

void indexedBand(FileSink &out, const Bitmap &image, int32_t left, int32_t right)
{
    const int bits = image.bitCount();
    const int32_t height = image.height();
    const int32_t bandWidth = right - left;
    uint32_t rowBytes = static_cast<uint32_t>(packedRowBytes(bandWidth, bits));
    rowBytes += rowBytes & 1;
    // Readers differ on where the count before a packed row becomes a word:
    // past 250 bytes of row, or past 200. Rows in between are padded out.
    if (rowBytes > 200 && rowBytes <= 250)
        rowBytes = 252;

    out.u16be(0x0098); // PackBitsRect
    out.u16be(0x8000 | rowBytes);
    rect(out, 0, left, height, right);
    pixMapFields(out, 0, 0, static_cast<uint32_t>(bits), 1, static_cast<uint32_t>(bits));
    out.u32be(0); // colour table seed
    out.u16be(0); // flags
    out.u16be(static_cast<uint32_t>(image.colours.size() - 1));
    for (size_t i = 0; i < image.colours.size(); ++i) {
        const RgbQuad &c = image.colours[i];
        out.u16be(static_cast<uint32_t>(i));
        out.u16be(c.red * 257u);
        out.u16be(c.green * 257u);
        out.u16be(c.blue * 257u);
    }
    rect(out, 0, left, height, right); // source
    rect(out, 0, left, height, right); // destination
    out.u16be(0);                      // copy mode

    std::vector<uint8_t> row(rowBytes);
    std::vector<uint8_t> packed;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *in = image.row(y);
        std::fill(row.begin(), row.end(), 0);
        if (bits == 8) {
            std::copy(in + left, in + right, row.begin());
        } else {
            for (int32_t x = 0; x < bandWidth; ++x) {
                const unsigned index = indexAt(in, bits, left + x);
                if (bits == 1)
                    row[x >> 3] |= static_cast<uint8_t>(index << (7 - (x & 7)));
                else
                    row[x >> 1] |= static_cast<uint8_t>((x & 1) ? index : index << 4);
            }
        }
        rowData(out, row, rowBytes, packed);
    }
}

void directBand(FileSink &out, const Bitmap &image, int32_t left, int32_t right)
{
    const int32_t height = image.height();
    // Readers differ on which length decides how a direct row is stored: the
    // row of 32-bit pixels or its three packed components. Widths where the
    // two lengths fall on different sides of a limit (unpacked under 8 bytes,
    // a word count past 250 or past 200 bytes) are widened, and the source
    // rectangle picks the real columns.
    int32_t mapWidth = std::max(right - left, 3);
    if (mapWidth >= 63 && mapWidth <= 66)
        mapWidth = 67;
    const auto rowBytes = static_cast<uint32_t>(4 * mapWidth);

    out.u16be(0x009a); // DirectBitsRect
    out.u32be(0x000000ff);
    out.u16be(0x8000 | rowBytes);
    rect(out, 0, left, height, left + mapWidth);
    pixMapFields(out, 4, 16, 32, 3, 8);
    rect(out, 0, left, height, right); // source
    rect(out, 0, left, height, right); // destination
    out.u16be(0);                      // copy mode

    std::vector<uint8_t> row(static_cast<size_t>(3 * mapWidth), 0);
    std::vector<uint8_t> packed;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *in = image.row(y);
        for (int32_t x = 0; x < right - left; ++x) {
            const uint8_t *p = in + 3 * static_cast<size_t>(left + x);
            row[x] = p[2];
            row[mapWidth + x] = p[1];
            row[2 * mapWidth + x] = p[0];
        }
        rowData(out, row, rowBytes, packed);
    }
}

} // namespace

bool writePict(const Bitmap &image, std::FILE *file)
{
    const int bits = image.bitCount();
    const int32_t width = image.width();
    const int32_t height = image.height();
    if (width > maxSide || height > maxSide)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return false;
    if (bits <= 8 && (image.colours.empty() || image.colours.size() > (1u << bits)))
        return false;

    FileSink out(file);
    out.zeros(512);
    const uint64_t start = out.position();
    out.u16be(0); // size: not used by version 2 pictures
    rect(out, 0, 0, height, width);
    out.u16be(0x0011); // version
    out.u16be(0x02ff);
    out.u16be(0x0c00); // extended header
    out.u16be(0xfffe);
    out.u16be(0);
    out.u32be(resolution72);
    out.u32be(resolution72);
    rect(out, 0, 0, height, width);
    out.u32be(0);
    out.u16be(0x001e); // default highlight
    out.u16be(0x0001); // clip region: the frame
    out.u16be(10);
    rect(out, 0, 0, height, width);

    // Bands whose rows stay well under the 16 KB limit of a pixel map row.
    const int32_t bandLimit = bits == 24 ? 4000 : 16000 * 8 / bits;
    for (int32_t left = 0; left < width; left += bandLimit) {
        const int32_t right = std::min(width, left + bandLimit);
        if (bits == 24)
            directBand(out, image, left, right);
        else
            indexedBand(out, image, left, right);
        if ((out.position() - start) & 1)
            out.byte(0); // opcodes start on even offsets
    }
    out.u16be(0x00ff); // end of picture
    return out.flush();
}
