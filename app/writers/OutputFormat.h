// OutputFormat: the fixed table of the 32 output formats. Each row is both
// what the user names (the keyword the batch run, its usage text and the
// window's export dialog show) and how our writers write it (the family, the
// depth and the form of bitmap the family's writer takes), so the keywords and
// the depths the writers support cannot drift apart.
#pragma once

#include "app/writers/ColorQuantizer.h"

#include <array>
#include <string_view>

enum class ImageFamily {
    BMP,
    JPEG,
    TIFF,
    PNG,
    PCT,
    PSD,
    PCX,
    TGA,
};

// What a format's writer takes: a palette image of its depth, 8-bit gray
// levels, or 24- or 32-bit colour.
enum class WriterInput { Palette, Gray8, Bgr24, Bgr32 };

struct ImageFileFormat {
    ImageFamily family = ImageFamily::BMP;
    int bitsPerPixel = 32;
    int quality = 100; // JPEG only: 1 (smallest) to 100 (best); clamped to that range
};

struct OutputFormat {
    std::string_view keyword;   // as the user types it, compared in upper case
    std::string_view family;    // the group the usage text lists it under
    std::string_view extension; // appended to every output file name
    int bitsPerPixel;
    ImageFamily writer; // the family our writers write it as
    WriterInput input;
    // How the table of a palette row is chosen.
    PaletteChoice palette = PaletteChoice::Adaptive;
    // NATIVE: each image in its stored coding where it has a lossless form,
    // else as PNG; extension and depth are then chosen per image.
    bool native = false;

    ImageFileFormat fileFormat(int quality = 100) const { return {writer, bitsPerPixel, quality}; }
};

// The 32 rows in the order of comparison.
extern const std::array<OutputFormat, 32> outputFormats;

// The row used when no format is given or the keyword matches no row: BMP32.
const OutputFormat &defaultOutputFormat();

// The batch run's NATIVE keyword, not one of the 32 rows (the window exports
// decoded images only).
const OutputFormat &nativeOutputFormat();

// The row whose keyword equals upperKeyword (already in upper case), NATIVE
// included, or null.
const OutputFormat *findOutputFormat(std::string_view upperKeyword);

// The row our writers write as family at that depth, or null when the family
// has no such depth.
const OutputFormat *findWriterFormat(ImageFamily family, int bitsPerPixel);
