// pdfText: the handle of one text run found by a page's analysis; owns it.
#pragma once

#include "content/xmlText.h"

#include <memory>

class pdfText
{
  public:
    explicit pdfText(std::unique_ptr<xmlText> heldText) : text(std::move(heldText)) {}

    const xmlText &record() const { return *text; }

  private:
    std::unique_ptr<xmlText> text;
};
