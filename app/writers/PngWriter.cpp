#include "app/writers/PngWriter.h"

#include "app/writers/BitmapConvert.h"

#include <csetjmp>
#include <vector>

#include <png.h>

namespace
{

void quietWarning(png_structp, png_const_charp) {}

[[noreturn]] void jumpOut(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Runs libpng over the rows. Only plain data lives in this frame, so the
// jump from the error handler skips no destructor; the caller owns the
// row buffer.
bool writeRows(std::FILE *file, const Bitmap *image, int colourType, int depth, const png_color *palette,
               int paletteSize, png_byte *row)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOut, quietWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width()),
                 static_cast<png_uint_32>(image->height()), depth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, paletteSize);
    const int32_t xppm = image->header.xPelsPerMeter;
    const int32_t yppm = image->header.yPelsPerMeter;
    if (xppm > 0 && yppm > 0)
        png_set_pHYs(png, info, static_cast<png_uint_32>(xppm), static_cast<png_uint_32>(yppm),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    const int bits = image->bitCount();
    const int32_t width = image->width();
    for (int32_t y = 0; y < image->height(); ++y) {
        const png_byte *in = image->row(y);
        if (bits <= 8) {
            copyPackedRow(*image, y, row);
        } else if (bits == 24) {
            for (int32_t x = 0; x < width; ++x) {
                row[3 * x] = in[3 * x + 2];
                row[3 * x + 1] = in[3 * x + 1];
                row[3 * x + 2] = in[3 * x];
            }
        } else {
            for (int32_t x = 0; x < width; ++x) {
                row[4 * x] = in[4 * x + 2];
                row[4 * x + 1] = in[4 * x + 1];
                row[4 * x + 2] = in[4 * x];
                row[4 * x + 3] = 255;
            }
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePng(const Bitmap &image, std::FILE *file)
{
    const int bits = image.bitCount();
    int colourType = 0;
    int depth = 8;
    std::vector<png_color> palette;
    switch (bits) {
    case 1:
    case 4:
    case 8:
        if (image.colours.empty() || image.colours.size() > (1u << bits))
            return false;
        depth = bits;
        if (isGrayRamp(image.colours, bits)) {
            colourType = PNG_COLOR_TYPE_GRAY;
        } else {
            colourType = PNG_COLOR_TYPE_PALETTE;
            for (const RgbQuad &c : image.colours)
                palette.push_back(png_color{c.red, c.green, c.blue});
        }
        break;
    case 24:
        colourType = PNG_COLOR_TYPE_RGB;
        break;
    case 32:
        colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        break;
    default:
        return false;
    }
    // libpng refuses wider rows itself; this keeps the buffer size sane.
    if (image.width() > 1000000 || image.height() > 1000000)
        return false;
    std::vector<png_byte> row(static_cast<size_t>(packedRowBytes(image.width(), bits == 24 ? 24 : bits)) + 1);
    if (!writeRows(file, &image, colourType, depth, palette.data(), static_cast<int>(palette.size()),
                   row.data()))
        return false;
    return std::fflush(file) == 0 && std::ferror(file) == 0;
}
