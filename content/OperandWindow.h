// OperandWindow: the six tokens that came immediately before the current one.
// Slot 1 is the oldest, slot 6 the token just before the current one. Slots
// that have held no token yet read as empty text, that is as the number 0.
#pragma once

#include <cstdint>

class OperandWindow
{
  public:
    static constexpr int size = 6;

    OperandWindow()
    {
        for (char *&slot : slots)
            slot = empty;
    }
    OperandWindow(const OperandWindow &) = delete;
    OperandWindow &operator=(const OperandWindow &) = delete;

    // Drops slot 1 and makes token the newest operand.
    void shift(char *token)
    {
        for (int i = 0; i + 1 < size; ++i)
            slots[i] = slots[i + 1];
        slots[size - 1] = token;
    }

    // Slot position (1 to 6), never null; the token itself, so that a name
    // operand can be decoded in place.
    char *text(int position) const { return slots[position - 1]; }
    double number(int position) const;
    int32_t integer(int position) const;

    // The six slots, oldest first, for operators that take their operands
    // from the end of the window.
    const char *const *operands() const { return slots; }

  private:
    char *slots[size];
    char empty[1] = {'\0'};
};
