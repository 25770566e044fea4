// The shape every stream filter shares: input bytes in (they stay the
// caller's), at most outputLimit decoded bytes out in a buffer the caller then
// owns, true on success. Data that decodes to more than the limit stops there
// and is marked truncated. Each filter lives in a file of its own;
// FilterDecoder dispatches to them by name.
#pragma once

#include "pdf/StreamDecoder.h"

#include <cstddef>

class PDFXDictionary;

bool asciiHexDecode(const unsigned char *input, size_t inputLength, size_t outputLimit, DecodedBytes &output);
bool ascii85Decode(const unsigned char *input, size_t inputLength, size_t outputLimit, DecodedBytes &output);
// params may be null; /EarlyChange is read.
bool lzwDecode(const PDFXDictionary *params, const unsigned char *input, size_t inputLength,
               size_t outputLimit, DecodedBytes &output);
// expectedLength: the bytes the caller knows the data should give (an image's
// sample grid), 0 when unknown; the output buffer then starts at that size
// instead of growing from the input's.
bool flateDecode(const unsigned char *input, size_t inputLength, size_t outputLimit, DecodedBytes &output,
                 size_t expectedLength = 0);
// Flate data that ends within outputLimit bytes, inflated in one call of
// libdeflate, two to three times faster than zlib. It needs the whole output
// in one buffer, so it serves callers that give a limit (an image's samples,
// whose size the grid tells): the buffer is the limit, or less when the input
// cannot inflate that far. False, with output untouched, when the stream is
// damaged, does not end within the limit, gives nothing, or the memory cannot
// be had; zlib is then the one to inflate it as far as it goes.
bool inflateWhole(const unsigned char *input, size_t inputLength, size_t outputLimit, DecodedBytes &output);
bool runLengthDecode(const unsigned char *input, size_t inputLength, size_t outputLimit,
                     DecodedBytes &output);
// JPEG data to its samples (see JpegDecoder.h); params may be null, /ColorTransform is read.
bool dctDecode(const PDFXDictionary *params, const unsigned char *input, size_t inputLength,
               size_t outputLimit, DecodedBytes &output);
// JPEG 2000 data to its samples (see JpxDecoder.h).
bool jpxDecode(const unsigned char *input, size_t inputLength, size_t outputLimit, DecodedBytes &output);
// JBIG2 data (with the /JBIG2Globals stream of params, when given) to rows of
// 1-bit samples, 0 black (see Jbig2Decoder.h).
bool jbig2Decode(const PDFXDictionary *params, const unsigned char *input, size_t inputLength,
                 size_t outputLimit, DecodedBytes &output);
// Fax data to rows of 1-bit pixels, 1 black (FilterDecoder turns them into
// samples, 0 black unless /BlackIs1 true); params may be null.
bool ccittFaxDecode(const PDFXDictionary *params, const unsigned char *input, size_t inputLength,
                    size_t outputLimit, DecodedBytes &output);
