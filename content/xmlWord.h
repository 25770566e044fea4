// xmlWord: one word of shown text and its box on the page (y upward, so top >= bottom).
#pragma once

#include "pdf/Array.h"

#include <cstdint>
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

// The word list a text state fills; owns its words. A page can show tens of
// thousands of words, so the list at least doubles its room when it grows
// instead of adding five slots, which would copy it quadratically.
class xmlWordArray : public Array<xmlWord *>
{
  public:
    void grow(int32_t newCapacity) override
    {
        const int64_t doubled = 2 * static_cast<int64_t>(capacity);
        const int64_t wanted = doubled > newCapacity ? doubled : newCapacity;
        Array<xmlWord *>::grow(wanted > INT32_MAX ? INT32_MAX : static_cast<int32_t>(wanted));
    }
};
