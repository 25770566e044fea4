/*
 * Pushes go through pushEntry and pops through popAny, which hold the tests for a full and an
 * empty stack, while the typed pops test the kind first. A test comes before the change it guards,
 * so a throw leaves the entries and top as they were.
 */
#include "content/Stack.h"

// A capacity of zero or less still allocates one entry, but capacity_ is then 0 and a push throws.
Stack::Stack(int32_t capacity)
    : entries(new StackEntry[capacity > 0 ? static_cast<size_t>(capacity) : 1]),
      capacity_(capacity > 0 ? capacity : 0)
{
}

void Stack::pushEntry(uint8_t kind, StackValue value)
{
    if (top >= capacity_)
        throw CalculatorError();
    entries[top].kind = kind;
    entries[top].value = value;
    ++top;
}

void Stack::pushInteger(int32_t value)
{
    StackValue v{};
    v.integer = value;
    pushEntry(STACK_INTEGER, v);
}

void Stack::pushReal(double value)
{
    StackValue v{};
    v.real = value;
    pushEntry(STACK_REAL, v);
}

void Stack::pushBoolean(bool value)
{
    StackValue v{};
    // Shares the integer member; the kind alone tells it from an Integer, so popInteger refuses a
    // Boolean.
    v.integer = value ? 1 : 0;
    pushEntry(STACK_BOOLEAN, v);
}

void Stack::pushProcedure(const char *text)
{
    StackValue v{};
    v.procedure = text;
    pushEntry(STACK_PROCEDURE, v);
}

uint8_t Stack::peekKind() const
{
    return peek(0).kind;
}

const StackEntry &Stack::peek(int32_t depth) const
{
    if (depth < 0 || depth >= top)
        throw CalculatorError();
    return entries[top - 1 - depth];
}

StackEntry Stack::popAny()
{
    if (top <= 0)
        throw CalculatorError();
    --top;
    return entries[top];
}

int32_t Stack::popInteger()
{
    if (peekKind() != STACK_INTEGER)
        throw CalculatorError();
    return popAny().value.integer;
}

double Stack::popNumber()
{
    const uint8_t kind = peekKind();
    if (kind == STACK_REAL)
        return popAny().value.real;
    if (kind == STACK_INTEGER)
        return popAny().value.integer;
    throw CalculatorError();
}

bool Stack::popBoolean()
{
    if (peekKind() != STACK_BOOLEAN)
        throw CalculatorError();
    return popAny().value.integer != 0;
}

const char *Stack::popProcedure()
{
    if (peekKind() != STACK_PROCEDURE)
        throw CalculatorError();
    return popAny().value.procedure;
}

void Stack::roll(int32_t n, int32_t j)
{
    if (n < 0 || n > top)
        throw CalculatorError();
    // Also keeps the remainder below from dividing by zero.
    if (n == 0)
        return;
    // The remainder takes the sign of j: for n = 3 and j = -1 it is -1, and adding n gives the
    // equal shift 2.
    int32_t shift = j % n;
    if (shift < 0)
        shift += n;
    if (shift == 0)
        return;
    // Rotating right by shift: the entry at position i moves to i + shift.
    StackEntry *base = entries.get() + (top - n);
    std::unique_ptr<StackEntry[]> moved(new StackEntry[static_cast<size_t>(n)]);
    // With n = 3 and shift 1, a b c becomes c a b. The copy is needed because writing in place
    // would overwrite entries not yet read.
    for (int32_t i = 0; i < n; ++i)
        moved[(i + shift) % n] = base[i];
    for (int32_t i = 0; i < n; ++i)
        base[i] = moved[i];
}
