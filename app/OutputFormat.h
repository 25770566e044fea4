// OutputFormat: one row of the fixed table of output format keywords, the one
// table the batch run, its usage text and the window's export dialog use.
#pragma once

#include "app/writers/ImageSaver.h"

#include <array>
#include <string_view>

struct OutputFormat {
    std::string_view keyword;   // as the user types it, compared in upper case
    std::string_view family;    // the group the usage text lists it under
    std::string_view extension; // appended to every output file name
    int bitsPerPixel;
    ImageFamily writer; // the family our writers write it as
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
