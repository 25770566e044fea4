// PDFXDictEntry: one key/value pair of a dictionary; owns both.
#pragma once

#include "pdf/NameText.h"
#include "pdf/PDFXObject.h"

#include <memory>
#include <utility>

class PDFXDictEntry
{
  public:
    PDFXDictEntry(char *ownedKey, PDFXObject *ownedValue) : key(ownedKey), value(ownedValue) {}
    PDFXDictEntry(NameText ownedKey, PDFXObject *ownedValue) : key(std::move(ownedKey)), value(ownedValue) {}

    // Key text with its leading slash; handed over allocated with new[].
    NameText key;
    std::unique_ptr<PDFXObject> value;
};
