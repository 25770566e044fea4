// ImageSaver: writes a bitmap to an image file of a given family and depth.
// This is what the batch run and the export dialog need of image files.
#pragma once

#include "app/writers/OutputFormat.h"
#include "filters/Bitmap.h"

#include <string>

class FileFinisher;

// Writes bitmap to path, replacing an existing file. The bitmap may have 1, 4
// or 8 bits with a colour table, 16 (5-5-5), 24 or 32 bits. Colours are
// reduced to the format's depth where needed (gray images keep gray
// palettes, colours that fit are kept exactly) or expanded from a palette.
// The file is written beside the target without a name (see ReplacingFile)
// and given the target's name once complete, so a failure leaves no partial
// file and an existing file is replaced only by a complete one. Returns
// false when the depth does not fit the family, the bitmap is not well
// formed, the image is too large for the format, or the file cannot be
// written.
//
// The depths of each family (the rows of outputFormats) and how they are stored:
//   BMP  1 4 8 (palette) 24 32           uncompressed
//   JPEG 8 (gray) 24                     baseline, at format.quality
//   TIFF 1 4 8 (gray or palette) 24 32   LZW; 32 is RGB plus opaque alpha
//   PNG  1 4 8 (gray or palette) 24 32   32 is RGB plus opaque alpha
//   PCT  1 4 8 (palette) 24              picture version 2, PackBits
//   PSD  1 (black and white) 8 (gray or indexed) 24   PackBits
//   PCX  1 (black and white) 4 8 (palette) 24 (three planes)   run-length
//   TGA  8 (gray or colour-mapped) 16 (5-5-5) 24 32 (opaque alpha)
// Gray storage is chosen when the reduced table is all grays and the format
// can carry them as samples.
//
// With a finisher, the written file goes to it to be flushed to disk and
// renamed (see ReplacingFile), and true means it was written.
bool saveImage(const Bitmap &bitmap, const std::string &path, const ImageFileFormat &format,
               FileFinisher *finisher = nullptr);

// Whether the family can be written at that depth.
bool isSupportedDepth(ImageFamily family, int bitsPerPixel);
