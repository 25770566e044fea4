// Jbig2Decoder: JBIG2 data embedded in a PDF stream (/JBIG2Decode, with the
// symbols and patterns of a /JBIG2Globals stream) to rows of 1-bit samples,
// through jbig2dec.
#pragma once

#include "pdf/StreamDecoder.h"

#include <cstddef>

// Most memory jbig2dec may hold while it decodes one image (page bitmaps,
// symbol dictionaries, ...); an allocation beyond it fails and so does the image.
constexpr size_t maxJbig2Memory = size_t(256) << 20;

// Decodes the first page of the data (globals may be null) into rows of
// (width + 7) / 8 bytes, top row first. jbig2dec's pixels are 1 for black,
// PDF's samples 0, so every bit is inverted. Data damaged after the page
// began gives what was decoded. Produces at most outputLimit bytes; info gets
// one component of 1 bit and the page size. False when no page comes out.
bool decodeJbig2(const unsigned char *input, size_t inputLength, const unsigned char *globals,
                 size_t globalsLength, size_t outputLimit, DecodedBytes &output,
                 size_t memoryCap = maxJbig2Memory);
