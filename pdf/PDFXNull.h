// PDFXNull: the null value.
#pragma once

#include "pdf/PDFXObject.h"

class PDFXNull : public PDFXObject
{
  public:
    PDFXNull() : PDFXObject(PDFX_NULL) {}
};
