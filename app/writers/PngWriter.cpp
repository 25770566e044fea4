/*
 * Turns bitmaps into PNG output by checking a band layout, mapping it to a PNG colour type and
 * passing rows to the encoder one at a time. A writer is used in a fixed order: begin once, then
 * any number of row calls from the top of the image down, then finish. Depths up to 8 bits and 32
 * bits are rearranged in the shared buffer row_, while 24-bit rows go straight to the encoder.
 * writePng runs the same sequence with the whole image as a single band.
 */
#include "app/writers/PngWriter.h"

#include "app/writers/BitmapConvert.h"
#include "app/writers/IccProfile.h"

#include <vector>

PngBandWriter::PngBandWriter(std::FILE *file, const PngCompression &compression, TaskHelpers *helpers)
    : encoder_(file, compression, helpers)
{
}

bool PngBandWriter::begin(const BandLayout &layout)
{
    // Set before the layout is checked, so a begin that fails also uses up the writer.
    if (begun_)
        return false;
    begun_ = true;
    layout_ = layout;
    const int bits = layout.bitCount;
    if (layout.width <= 0 || layout.height <= 0 || layout.width > 1000000 || layout.height > 1000000)
        return false;
    PngLayout png;
    png.width = static_cast<uint32_t>(layout.width);
    png.height = static_cast<uint32_t>(layout.height);
    png.xPelsPerMeter = layout.xPelsPerMeter;
    png.yPelsPerMeter = layout.yPelsPerMeter;
    switch (bits) {
    case 1:
    case 4:
    case 8:
        // A table may be shorter than the depth allows but not longer: at 4 bits, 1 to 16 colours
        // pass and 17 fail.
        if (layout.colours.empty() || layout.colours.size() > (1u << bits) || layout.alpha)
            return false;
        png.bitDepth = bits;
        // Both outcomes store the same packed indices, so writeRows needs no separate path for
        // gray.
        if (isGrayRamp(layout.colours, bits)) {
            png.colourType = 0;
        } else {
            png.colourType = 3;
            png.palette = layout.colours;
        }
        break;
    case 24:
        if (layout.alpha)
            return false;
        png.colourType = 2;
        break;
    case 32:
        png.colourType = 6;
        break;
    default:
        return false;
    }
    // A gray file takes a gray profile; RGB and palette files an RGB one.
    if (iccProfileFits(layout.iccProfile, png.colourType == 0 ? IccSpace::Gray : IccSpace::Rgb))
        png.iccProfile = layout.iccProfile;
    if (!encoder_.begin(png))
        return false;
    row_.assign(encoder_.rowBytes(), 0);
    return true;
}

bool PngBandWriter::writeRgbRows(const uint8_t *rows, int32_t count)
{
    // Rows must be tightly packed and already red first, since they are passed on unchanged; a
    // count of 0 succeeds.
    if (!takesRgbRows() || count < 0)
        return false;
    const size_t rowBytes = encoder_.rowBytes();
    for (int32_t y = 0; y < count; ++y) {
        if (!encoder_.writeRow(rows + static_cast<size_t>(y) * rowBytes))
            return false;
    }
    return true;
}

bool PngBandWriter::writeRows(const Bitmap &band)
{
    const int bits = layout_.bitCount;
    const int32_t width = layout_.width;
    if (!begun_ || band.width() != width || band.bitCount() != bits || !isReadableBitmap(band))
        return false;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(band.height());
    const bool alpha = layout_.alpha && bits == 32;
    // One alpha byte per pixel of this band, not of the image: 100 by 8 pixels need exactly 800.
    if (alpha && band.alpha.size() != pixels)
        return false;
    for (int32_t y = 0; y < band.height(); ++y) {
        const uint8_t *in = band.row(y);
        // Blue-first rows are put in PNG order as the encoder copies them.
        if (bits == 24) {
            if (!encoder_.writeBgrRow(in))
                return false;
            continue;
        }
        uint8_t *row = row_.data();
        if (bits <= 8) {
            copyPackedRow(band, y, row);
        } else {
            // Alpha rows are stored bottom first, like the pixels.
            const uint8_t *a =
                alpha ? band.alpha.data() + static_cast<size_t>(band.height() - 1 - y) * width : nullptr;
            // Without alpha, the stored bytes 10 20 30 0 become 30 20 10 255; the fourth input
            // byte is never read.
            for (int32_t x = 0; x < width; ++x) {
                row[4 * x] = in[4 * x + 2];
                row[4 * x + 1] = in[4 * x + 1];
                row[4 * x + 2] = in[4 * x];
                row[4 * x + 3] = a != nullptr ? a[x] : 255;
            }
        }
        if (!encoder_.writeRow(row))
            return false;
    }
    return true;
}

bool PngBandWriter::finish()
{
    return begun_ && encoder_.finish();
}

bool writePng(const Bitmap &image, std::FILE *file)
{
    const BandLayout layout = wholeBitmapLayout(image);
    PngBandWriter writer(file);
    if (!writer.begin(layout) || !writer.writeRows(image) || !writer.finish())
        return false;
    // Buffered bytes may fail only when flushed, so success is not reported before that.
    return std::fflush(file) == 0 && std::ferror(file) == 0;
}
