// PDFXName: a name with its leading slash, number-sign escapes already decoded.
#pragma once

#include "pdf/NameText.h"
#include "pdf/PDFXObject.h"

class PDFXName : public PDFXObject
{
  public:
    PDFXName() : PDFXObject(PDFX_NAME) {}
    // Takes over the scanner's decoded text.
    void setValue(const TokenValue &token) override { text = NameText::fromToken(token); }
    const char *getName() const override { return text.get(); }

    NameText text;
};
