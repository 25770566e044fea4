// nativeImageOf: what the native writers need to know of an image found on a
// page: its stored bytes and filters, grid, colour, /Decode, masks, the
// CCITT and JBIG2 parameters of its /DecodeParms, and for 8-bit CMYK the
// samples.
#pragma once

#include "app/writers/NativeWriter.h"

class pdfImage;

// False when the image's stored bytes cannot be read.
bool nativeImageOf(pdfImage &image, NativeImage &native);
