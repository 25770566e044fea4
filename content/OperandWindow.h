// OperandWindow: copies of the six tokens that came immediately before the
// current one. Slot 1 is the oldest, slot 6 the token just before the current
// one. Slots that have held no token yet read as empty text, that is as the
// number 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class OperandWindow
{
  public:
    static constexpr int size = 6;

    OperandWindow() { point(); }
    OperandWindow(const OperandWindow &) = delete;
    OperandWindow &operator=(const OperandWindow &) = delete;

    // Drops slot 1 and makes a copy of token the newest operand.
    void shift(const char *token)
    {
        stage(token);
        commit();
    }
    // A copy of the current token, kept while it is being handled (its source
    // may change meanwhile); commit then makes it the newest operand.
    char *stage(const char *token)
    {
        slots[size].assign(token);
        return slots[size].data();
    }
    char *stage(const char *token, size_t length)
    {
        slots[size].assign(token, length);
        return slots[size].data();
    }
    void commit();

    // Slot position (1 to 6), never null; the window's own copy, so that a
    // name operand can be decoded in place.
    char *text(int position) { return slots[position - 1].data(); }
    double number(int position) const;
    int32_t integer(int position) const;

    // The six slots, oldest first, for operators that take their operands
    // from the end of the window.
    const char *const *operands() const { return pointers; }

  private:
    void point();

    // The six operands, then the staged token.
    std::string slots[size + 1];
    const char *pointers[size] = {};
};
