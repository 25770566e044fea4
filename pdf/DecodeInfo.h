// DecodeInfo: what a decoder says about the samples it produced, for filters
// whose data carries its own image description (JPEG, JPEG 2000, JBIG2). The
// stream keeps it beside its decoded bytes (PDFXStreamData::decodeInfo).
#pragma once

#include <cstdint>

struct DecodeInfo {
    // Colour components per pixel in the output (1 gray, 3 RGB, 4 CMYK), not
    // counting an alpha channel; 0 when the filter leaves it to the dictionary.
    uint8_t components = 0;
    // Bits per component of the output; 0 when the filter leaves it to the
    // dictionary.
    uint8_t bitsPerComponent = 0;
    // Each pixel's components are followed by one alpha sample of the same
    // size (JPEG 2000 data read under /SMaskInData 1 or 2).
    bool alphaFollows = false;
    // Pixels per row and rows of the output, 0 when unknown; JPEG 2000 data
    // may differ from the dictionary's /Width and /Height.
    uint32_t width = 0;
    uint32_t height = 0;
};
