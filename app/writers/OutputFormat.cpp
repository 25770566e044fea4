/*
 * Holds the output formats as constant data and looks rows up by linear scan, either by keyword or
 * by family and depth. The native format lives outside the table, so a keyword search can return
 * it but a search by family and depth cannot. Results refer to static objects, so callers may keep
 * the pointers and must not free them.
 */
#include "app/writers/OutputFormat.h"

namespace
{
using F = ImageFamily;
using In = WriterInput;
// At one bit a gray ramp has just two entries, black at index 0 and white at index 1, the order
// writePcx requires of its 1-bit images.
constexpr PaletteChoice blackWhite = PaletteChoice::GrayRamp;
} // namespace

// The array size is fixed: an extra row fails to compile, while a missing one leaves a blank entry
// at the end whose empty keyword an empty search would match. Rows that name no palette choice get
// Adaptive.
const std::array<OutputFormat, 32> outputFormats = {{
    {"JPG8", "JPEG", ".jpg", 8, F::JPEG, In::Gray8},
    {"JPG24", "JPEG", ".jpg", 24, F::JPEG, In::Bgr24},
    {"BMP1", "BMP", ".bmp", 1, F::BMP, In::Palette},
    {"BMP4", "BMP", ".bmp", 4, F::BMP, In::Palette},
    {"BMP8", "BMP", ".bmp", 8, F::BMP, In::Palette},
    {"BMP24", "BMP", ".bmp", 24, F::BMP, In::Bgr24},
    {"BMP32", "BMP", ".bmp", 32, F::BMP, In::Bgr32},
    {"TIFF1", "TIFF", ".tif", 1, F::TIFF, In::Palette},
    {"TIFF4", "TIFF", ".tif", 4, F::TIFF, In::Palette},
    {"TIFF8", "TIFF", ".tif", 8, F::TIFF, In::Palette},
    {"TIFF24", "TIFF", ".tif", 24, F::TIFF, In::Bgr24},
    {"TIFF32", "TIFF", ".tif", 32, F::TIFF, In::Bgr32},
    {"PNG1", "PNG", ".png", 1, F::PNG, In::Palette},
    {"PNG4", "PNG", ".png", 4, F::PNG, In::Palette},
    {"PNG8", "PNG", ".png", 8, F::PNG, In::Palette},
    {"PNG24", "PNG", ".png", 24, F::PNG, In::Bgr24},
    {"PNG32", "PNG", ".png", 32, F::PNG, In::Bgr32},
    {"PCT1", "PCT", ".pct", 1, F::PCT, In::Palette},
    {"PCT4", "PCT", ".pct", 4, F::PCT, In::Palette},
    {"PCT8", "PCT", ".pct", 8, F::PCT, In::Palette},
    {"PCT24", "PCT", ".pct", 24, F::PCT, In::Bgr24},
    {"PSD1", "PSD", ".psd", 1, F::PSD, In::Palette, blackWhite},
    {"PSD8", "PSD", ".psd", 8, F::PSD, In::Palette},
    {"PSD24", "PSD", ".psd", 24, F::PSD, In::Bgr24},
    {"PCX1", "PCX", ".pcx", 1, F::PCX, In::Palette, blackWhite},
    {"PCX4", "PCX", ".pcx", 4, F::PCX, In::Palette},
    {"PCX8", "PCX", ".pcx", 8, F::PCX, In::Palette},
    {"PCX24", "PCX", ".pcx", 24, F::PCX, In::Bgr24},
    {"TGA8", "TGA", ".tga", 8, F::TGA, In::Palette},
    {"TGA16", "TGA", ".tga", 16, F::TGA, In::Bgr24},
    {"TGA24", "TGA", ".tga", 24, F::TGA, In::Bgr24},
    {"TGA32", "TGA", ".tga", 32, F::TGA, In::Bgr32},
}};

const OutputFormat &defaultOutputFormat()
{
    // Tied to row order: two JPEG rows, then BMP1, BMP4, BMP8 and BMP24 take indices 0 to 5, so
    // inserting or moving a row before BMP32 changes the default.
    return outputFormats[6];
}

const OutputFormat &nativeOutputFormat()
{
    static const OutputFormat native{
        "NATIVE", "NATIVE", ".png", 24, F::PNG, In::Bgr24, PaletteChoice::Adaptive, true};
    return native;
}

const OutputFormat *findOutputFormat(std::string_view upperKeyword)
{
    // Tested separately because the loop below sees only the table. The comparison is exact, so
    // "bmp32" finds nothing.
    if (upperKeyword == nativeOutputFormat().keyword)
        return &nativeOutputFormat();
    for (const OutputFormat &row : outputFormats) {
        if (row.keyword == upperKeyword)
            return &row;
    }
    return nullptr;
}

const OutputFormat *findWriterFormat(ImageFamily family, int bitsPerPixel)
{
    // Each pair of family and depth occurs once in the table, so the first match is the only one;
    // PNG at 24 gives PNG24, JPEG at 32 gives null.
    for (const OutputFormat &row : outputFormats) {
        if (row.writer == family && row.bitsPerPixel == bitsPerPixel)
            return &row;
    }
    return nullptr;
}
