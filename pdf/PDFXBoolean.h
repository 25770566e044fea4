// PDFXBoolean: true (1) or false (0).
#pragma once

#include "pdf/PDFXObject.h"

class PDFXBoolean : public PDFXObject
{
  public:
    PDFXBoolean() : PDFXObject(PDFX_BOOLEAN) {}
    // Folds any nonzero token.first to 1, so only 0 or 1 is stored.
    void setValue(const TokenValue &token) override { value = token.first != 0 ? 1 : 0; }

    int32_t value = 0;
};
