// PDFXTrailer: one revision's trailer dictionary and the section before it.
#pragma once

#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXXRefTable.h"

#include <memory>

struct PDFXTrailer {
    std::unique_ptr<PDFXDictionary> dictionary;
    std::unique_ptr<PDFXXRefTable> xref;
    int32_t startxref = -1;
};
