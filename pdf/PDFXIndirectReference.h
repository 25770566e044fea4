// PDFXIndirectReference: "n g R"; number and generation live in the base.
#pragma once

#include "pdf/PDFXObject.h"

class PDFXIndirectReference : public PDFXObject
{
  public:
    PDFXIndirectReference() : PDFXObject(PDFX_REFERENCE) {}
    void setValue(const TokenValue &token) override
    {
        number = token.first;
        generation = token.second;
    }
};
