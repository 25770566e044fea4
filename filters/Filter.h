// The shape every stream filter shares: input bytes in, a newly allocated
// output buffer that the caller owns out, true on success. The input stays
// the caller's. Each filter lives in a file of its own.
#pragma once

#include <cstdint>
#include <memory>

class PDFXDictionary;

using FilterBuffer = std::unique_ptr<unsigned char[]>;

bool asciiHexDecode(const unsigned char *input, int32_t inputLength, FilterBuffer &output,
                    int32_t &outputLength);
bool ascii85Decode(const unsigned char *input, int32_t inputLength, FilterBuffer &output,
                   int32_t &outputLength);
bool lzwDecode(const unsigned char *input, int32_t inputLength, FilterBuffer &output, int32_t &outputLength);
bool flateDecode(const unsigned char *input, int32_t inputLength, FilterBuffer &output,
                 int32_t &outputLength);
bool runLengthDecode(const unsigned char *input, int32_t inputLength, FilterBuffer &output,
                     int32_t &outputLength);
// Output: a 4-byte buffer holding a BitmapHandle, outputLength = DdbMarker.
bool dctDecode(const unsigned char *input, int32_t inputLength, FilterBuffer &output, int32_t &outputLength);
// params may be null; only /K and /Columns are read.
bool ccittFaxDecode(const PDFXDictionary *params, const unsigned char *input, int32_t inputLength,
                    FilterBuffer &output, int32_t &outputLength);

// Dispatches by the filter's full name ("/FlateDecode", ...); false for any other name.
bool applyFilter(const char *name, const PDFXDictionary *params, const unsigned char *input,
                 int32_t inputLength, FilterBuffer &output, int32_t &outputLength);
