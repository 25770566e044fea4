/*
 * Holds the output formats as constant rows and finds one by its keyword. NATIVE is kept apart
 * from the array, so code that walks the table does not meet it while a lookup still finds it.
 * References and pointers handed out stay valid until the program ends, so callers can keep them
 * without copying.
 */
#include "app/OutputFormat.h"

namespace
{
using F = ImageFamily;
}

// The position of a row matters, because the default is taken by index.
const std::array<OutputFormat, 32> outputFormats = {{
    {"JPG8", "JPEG", ".jpg", 8, F::JPEG},    {"JPG24", "JPEG", ".jpg", 24, F::JPEG},
    {"BMP1", "BMP", ".bmp", 1, F::BMP},      {"BMP4", "BMP", ".bmp", 4, F::BMP},
    {"BMP8", "BMP", ".bmp", 8, F::BMP},      {"BMP24", "BMP", ".bmp", 24, F::BMP},
    {"BMP32", "BMP", ".bmp", 32, F::BMP},    {"TIFF1", "TIFF", ".tif", 1, F::TIFF},
    {"TIFF4", "TIFF", ".tif", 4, F::TIFF},   {"TIFF8", "TIFF", ".tif", 8, F::TIFF},
    {"TIFF24", "TIFF", ".tif", 24, F::TIFF}, {"TIFF32", "TIFF", ".tif", 32, F::TIFF},
    {"PNG1", "PNG", ".png", 1, F::PNG},      {"PNG4", "PNG", ".png", 4, F::PNG},
    {"PNG8", "PNG", ".png", 8, F::PNG},      {"PNG24", "PNG", ".png", 24, F::PNG},
    {"PNG32", "PNG", ".png", 32, F::PNG},    {"PCT1", "PCT", ".pct", 1, F::PCT},
    {"PCT4", "PCT", ".pct", 4, F::PCT},      {"PCT8", "PCT", ".pct", 8, F::PCT},
    {"PCT24", "PCT", ".pct", 24, F::PCT},    {"PSD1", "PSD", ".psd", 1, F::PSD},
    {"PSD8", "PSD", ".psd", 8, F::PSD},      {"PSD24", "PSD", ".psd", 24, F::PSD},
    {"PCX1", "PCX", ".pcx", 1, F::PCX},      {"PCX4", "PCX", ".pcx", 4, F::PCX},
    {"PCX8", "PCX", ".pcx", 8, F::PCX},      {"PCX24", "PCX", ".pcx", 24, F::PCX},
    {"TGA8", "TGA", ".tga", 8, F::TGA},      {"TGA16", "TGA", ".tga", 16, F::TGA},
    {"TGA24", "TGA", ".tga", 24, F::TGA},    {"TGA32", "TGA", ".tga", 32, F::TGA},
}};

const OutputFormat &defaultOutputFormat()
{
    // Index 6 is BMP32, counted from 0; a row inserted or removed before it would change the
    // default.
    return outputFormats[6];
}

const OutputFormat &nativeOutputFormat()
{
    // The extension and depth are only starting values, replaced for each image once its coding is
    // known.
    static const OutputFormat native{"NATIVE", "NATIVE", ".png", 24, F::PNG, true};
    return native;
}

const OutputFormat *findOutputFormat(std::string_view upperKeyword)
{
    if (upperKeyword == nativeOutputFormat().keyword)
        return &nativeOutputFormat();
    for (const OutputFormat &row : outputFormats) {
        // The whole keyword must match, so "PNG" without a depth finds nothing.
        if (row.keyword == upperKeyword)
            return &row;
    }
    return nullptr;
}
