// PDFXIndirectReference: "n g R"; number and generation live in the base.
#pragma once

#include "pdf/PDFXObject.h"

#include <algorithm>
#include <cstdint>

class PDFXIndirectReference : public PDFXObject
{
  public:
    PDFXIndirectReference() : PDFXObject(PDFX_REFERENCE) {}
    void setValue(const TokenValue &token) override
    {
        number = static_cast<int32_t>(std::clamp<int64_t>(token.first, INT32_MIN, INT32_MAX));
        generation = static_cast<int32_t>(std::clamp<int64_t>(token.second, INT32_MIN, INT32_MAX));
    }
};
