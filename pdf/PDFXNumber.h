// PDFXNumber: an integer or real number, held as a double.
#pragma once

#include "pdf/PDFXObject.h"

class PDFXNumber : public PDFXObject
{
  public:
    PDFXNumber() : PDFXObject(PDFX_NUMBER) {}
    explicit PDFXNumber(double number) : PDFXObject(PDFX_NUMBER), value(number) {}
    void setValue(const TokenValue &token) override { value = token.real; }
    double getNumber() const override { return value; }

    double value = 0.0;
};
