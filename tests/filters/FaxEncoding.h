// Fax data of a bilevel image made by libtiff, for the fax and JBIG2 tests.
#pragma once

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

// Rows of (columns + 7) / 8 bytes, 1 = black, most significant bit first.
// compression: COMPRESSION_CCITTFAX4, COMPRESSION_CCITTFAX3 or
// COMPRESSION_CCITTRLE; group3Options: GROUP3OPT_2DENCODING,
// GROUP3OPT_FILLBITS; an empty result when libtiff fails.
inline std::vector<unsigned char> faxEncode(const std::vector<std::vector<unsigned char>> &rows, int columns,
                                            int compression, int group3Options = 0)
{
    TempDir dir;
    const std::string path = dir.file("fax.tif");
    TIFF *out = TIFFOpen(path.c_str(), "w");
    if (out == nullptr)
        return {};
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, columns);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<int>(rows.size()));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, static_cast<int>(rows.size()));
    TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(out, TIFFTAG_GROUP3OPTIONS, group3Options);
    for (size_t y = 0; y < rows.size(); ++y)
        TIFFWriteScanline(out, const_cast<unsigned char *>(rows[y].data()), static_cast<uint32_t>(y));
    TIFFClose(out);
    TIFF *in = TIFFOpen(path.c_str(), "r");
    if (in == nullptr)
        return {};
    std::vector<unsigned char> raw(static_cast<size_t>(TIFFRawStripSize(in, 0)));
    TIFFReadRawStrip(in, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    TIFFClose(in);
    return raw;
}
