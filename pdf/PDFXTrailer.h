// PDFXTrailer: one revision's trailer dictionary and the section before it.
// A revision that ends in a cross-reference stream has neither until the
// stream is read: its dictionary is then a copy of the stream's dictionary and
// its section the stream's entries, at the stream object's offset.
#pragma once

#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXXRefTable.h"

#include <memory>

struct PDFXTrailer {
    std::unique_ptr<PDFXDictionary> dictionary;
    std::unique_ptr<PDFXXRefTable> xref;
    int64_t startxref = -1;
    // Offset of the revision's startxref keyword.
    int64_t position = -1;
};
