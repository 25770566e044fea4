// PDFXDictEntry: one key/value pair of a dictionary; owns both.
#pragma once

#include "pdf/PDFXObject.h"

#include <memory>

class PDFXDictEntry
{
  public:
    PDFXDictEntry(char *ownedKey, PDFXObject *ownedValue) : key(ownedKey), value(ownedValue) {}
    virtual ~PDFXDictEntry() = default;

    // Key text with its leading slash, allocated with new[].
    std::unique_ptr<char[]> key;
    std::unique_ptr<PDFXObject> value;
};
