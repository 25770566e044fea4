// PDFXXRef: one cross-reference entry.
#pragma once

#include <cstdint>

enum PDFXXRefKind : uint8_t {
    PDFXREF_FREE = 1,
    PDFXREF_IN_USE = 2,
};

struct PDFXXRef {
    int32_t offset = 0;
    uint16_t generation = 0;
    uint8_t kind = 0;
};
