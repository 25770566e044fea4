// PDFXObjectType: the kind code that every PDF value carries.
#pragma once

#include <cstdint>

enum PDFXObjectType : uint8_t {
    PDFX_NULL = 0,
    PDFX_BOOLEAN = 1,
    PDFX_NUMBER = 2,
    PDFX_STRING = 3,
    PDFX_NAME = 4,
    PDFX_ARRAY = 5,
    PDFX_DICTIONARY = 6,
    PDFX_STREAM = 7,
    PDFX_REFERENCE = 8,
};
