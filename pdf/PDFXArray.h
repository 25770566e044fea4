// PDFXArray: an array value; owns its elements.
#pragma once

#include "pdf/Array.h"
#include "pdf/PDFXObject.h"

class PDFXArray : public PDFXObject
{
  public:
    PDFXArray() : PDFXObject(PDFX_ARRAY) {}

    void add(PDFXObject *value)
    {
        value->parent = this;
        items.add(value);
    }

    Array<PDFXObject *> items;
};
