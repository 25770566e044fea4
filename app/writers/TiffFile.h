// TiffFile: a libtiff handle writing to an open stdio file, with libtiff's
// messages kept off the console.
#pragma once

#include <cstdio>
#include <memory>

#include <tiffio.h>

struct TiffCloser {
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};

using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Opens file (open for reading and writing, owned by the caller) for
// writing a TIFF file; null when libtiff refuses.
TiffHandle openTiffForWriting(std::FILE *file);
