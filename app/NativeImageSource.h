// nativeImageOf: what the native writers need to know of an image found on a
// page: its filters, grid, colour, /Decode, masks, the CCITT and JBIG2
// parameters of its /DecodeParms, its stored bytes when they may be written
// as they are, and for 8-bit CMYK the samples (as a source that decodes them
// as they are read, where the data allows).
#pragma once

#include "app/writers/NativeWriter.h"

class pdfImage;

// False when the image's stored bytes cannot be read.
bool nativeImageOf(pdfImage &image, NativeImage &native);
