// JpxDecoder: JPEG 2000 data (the /JPXDecode filter, a JP2 file or a bare
// codestream) to its samples, through OpenJPEG.
#pragma once

#include "pdf/StreamDecoder.h"

#include <cstddef>
#include <cstdint>

// Largest image, in samples (pixels times components), that the filter
// decodes; OpenJPEG holds every sample in 32 bits while it decodes.
constexpr uint64_t maxJpxSamples = uint64_t(1) << 28;

// Decodes the data into rows of interleaved components, top row first: 8 bits
// per component when the codestream's precision is 8 or less (lower
// precisions scaled up), 16 bits (most significant byte first) above that;
// signed components are shifted to unsigned. Subsampled components are
// repeated to the full grid and YCC data is converted to RGB, so the colour
// components are gray, RGB or CMYK as their count says. An alpha component
// (the one the file's channel definition names, else one component past the
// colour space the file names, or the second of two) follows the colour ones
// and info.alphaFollows is set; what it means is the image's /SMaskInData.
// Produces at most outputLimit bytes, decoding only the rows they need. False
// when the data cannot be decoded or is larger than maxSamples.
bool decodeJpx(const unsigned char *input, size_t inputLength, size_t outputLimit, DecodedBytes &output,
               uint64_t maxSamples = maxJpxSamples);
