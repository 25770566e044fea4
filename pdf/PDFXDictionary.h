// PDFXDictionary: entries in file order; a duplicate key is kept as a further entry.
#pragma once

#include "pdf/Array.h"
#include "pdf/NameText.h"
#include "pdf/PDFXDictEntry.h"
#include "pdf/PDFXObject.h"

class PDFXDictionary : public PDFXObject
{
  public:
    PDFXDictionary() : PDFXObject(PDFX_DICTIONARY) {}

    // The value of the first entry whose key equals key byte for byte.
    PDFXObject *lookup(const char *key) const override;
    // Takes ownership of key (new[], or held by a NameText) and value.
    void add(char *key, PDFXObject *value);
    void add(NameText key, PDFXObject *value);
    // A copy of key in the form add takes over.
    static char *copyKey(const char *key);

    Array<PDFXDictEntry *> entries;
};
