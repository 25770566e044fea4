// pdfWord: the handle of one word found by a page's analysis; owns it.
#pragma once

#include "content/xmlWord.h"

#include <memory>

class pdfWord
{
  public:
    explicit pdfWord(std::unique_ptr<xmlWord> heldWord) : word(std::move(heldWord)) {}

    const xmlWord &record() const { return *word; }

  private:
    std::unique_ptr<xmlWord> word;
};
