#include "app/OutputFormat.h"

namespace
{
using F = ImageFamily;
}

const std::array<OutputFormat, 32> outputFormats = {{
    {"JPG8", "JPEG", ".jpg", 8, 10, F::JPEG},   {"JPG24", "JPEG", ".jpg", 24, 10, F::JPEG},
    {"BMP1", "BMP", ".bmp", 1, 6, F::BMP},      {"BMP4", "BMP", ".bmp", 4, 84, F::BMP},
    {"BMP8", "BMP", ".bmp", 8, 84, F::BMP},     {"BMP24", "BMP", ".bmp", 24, 6, F::BMP},
    {"BMP32", "BMP", ".bmp", 32, 6, F::BMP},    {"TIFF1", "TIFF", ".tif", 1, 3, F::TIFF},
    {"TIFF4", "TIFF", ".tif", 4, 3, F::TIFF},   {"TIFF8", "TIFF", ".tif", 8, 3, F::TIFF},
    {"TIFF24", "TIFF", ".tif", 24, 3, F::TIFF}, {"TIFF32", "TIFF", ".tif", 32, 3, F::TIFF},
    {"PNG1", "PNG", ".png", 1, 8, F::PNG},      {"PNG4", "PNG", ".png", 4, 9, F::PNG},
    {"PNG8", "PNG", ".png", 8, 10, F::PNG},     {"PNG24", "PNG", ".png", 24, 11, F::PNG},
    {"PNG32", "PNG", ".png", 32, 12, F::PNG},   {"PCT1", "PCT", ".pct", 1, 56, F::PCT},
    {"PCT4", "PCT", ".pct", 4, 33, F::PCT},     {"PCT8", "PCT", ".pct", 8, 34, F::PCT},
    {"PCT24", "PCT", ".pct", 24, 35, F::PCT},   {"PSD1", "PSD", ".psd", 1, 56, F::PSD},
    {"PSD8", "PSD", ".psd", 8, 56, F::PSD},     {"PSD24", "PSD", ".psd", 24, 56, F::PSD},
    {"PCX1", "PCX", ".pcx", 1, 1, F::PCX},      {"PCX4", "PCX", ".pcx", 4, 1, F::PCX},
    {"PCX8", "PCX", ".pcx", 8, 1, F::PCX},      {"PCX24", "PCX", ".pcx", 24, 1, F::PCX},
    {"TGA8", "TGA", ".tga", 8, 4, F::TGA},      {"TGA16", "TGA", ".tga", 16, 4, F::TGA},
    {"TGA24", "TGA", ".tga", 24, 4, F::TGA},    {"TGA32", "TGA", ".tga", 32, 4, F::TGA},
}};

const OutputFormat &defaultOutputFormat()
{
    return outputFormats[6];
}

const OutputFormat *findOutputFormat(std::string_view upperKeyword)
{
    for (const OutputFormat &row : outputFormats) {
        if (row.keyword == upperKeyword)
            return &row;
    }
    return nullptr;
}
