// OutputFormat: one row of the fixed table of output format keywords.
#pragma once

#include "app/writers/ImageSaver.h"

#include <array>
#include <string_view>

struct OutputFormat {
    std::string_view keyword;   // as the user types it, compared in upper case
    std::string_view family;    // the group the usage text lists it under
    std::string_view extension; // appended to every output file name
    int bitsPerPixel;
    int kitFormatCode;  // the original imaging kit's file-format code, kept for reference
    ImageFamily writer; // the family our writers write it as

    ImageFileFormat fileFormat(int quality = 100) const { return {writer, bitsPerPixel, quality}; }
};

// The 32 rows in the order of comparison.
extern const std::array<OutputFormat, 32> outputFormats;

// The row used when no format is given or the keyword matches no row: BMP32.
const OutputFormat &defaultOutputFormat();

// The row whose keyword equals upperKeyword (already in upper case), or null.
const OutputFormat *findOutputFormat(std::string_view upperKeyword);
