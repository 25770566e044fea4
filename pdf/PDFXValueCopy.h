// PDFXValueCopy: a deep copy of a direct value (numbers, strings, names,
// arrays, dictionaries, references), e.g. a cross-reference stream's
// dictionary that also serves as its revision's trailer.
#pragma once

#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXObject.h"

#include <memory>

// The copy has no parent, number or file; a stream is copied as null.
std::unique_ptr<PDFXObject> copyValue(const PDFXObject &value);
std::unique_ptr<PDFXDictionary> copyDictionary(const PDFXDictionary &dictionary);
