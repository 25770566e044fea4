// xmlWord: one word of shown text and its box on the page (y upward, so top >= bottom).
#pragma once

#include "pdf/Array.h"

#include <string>
#include <utility>

class xmlWord
{
  public:
    xmlWord(std::string wordText, double wordLeft, double wordTop, double wordRight, double wordBottom)
        : text(std::move(wordText)), left(wordLeft), top(wordTop), right(wordRight), bottom(wordBottom)
    {
    }

    // The word's bytes as character codes (may hold any byte, zero included).
    std::string text;
    double left;
    double top;
    double right;
    double bottom;
};

// The word list a text state fills; owns its words.
using xmlWordArray = Array<xmlWord *>;
