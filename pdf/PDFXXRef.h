// PDFXXRef: one cross-reference entry.
#pragma once

#include <cstdint>

enum PDFXXRefKind : uint8_t {
    PDFXREF_FREE = 1,
    PDFXREF_IN_USE = 2,
    // Stored as object index of the object stream numbered offset.
    PDFXREF_COMPRESSED = 3,
};

struct PDFXXRef {
    // In use: file offset of the object; compressed: the object stream's number.
    int64_t offset = 0;
    uint16_t generation = 0;
    uint8_t kind = 0;
    // Compressed: the object's position among those of its object stream.
    int32_t index = 0;
};
