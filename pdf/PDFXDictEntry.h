// PDFXDictEntry: one key/value pair of a dictionary; owns both.
#pragma once

#include "pdf/NameText.h"
#include "pdf/PDFXObject.h"

#include <memory>

class PDFXDictEntry
{
  public:
    PDFXDictEntry(char *ownedKey, PDFXObject *ownedValue) : key(ownedKey), value(ownedValue) {}

    // Key text with its leading slash; handed over allocated with new[].
    NameText key;
    std::unique_ptr<PDFXObject> value;
};
