// Stack: the fixed-capacity operand stack of the calculator functions, with
// typed entries. Misuse (a pop of the wrong kind, popping an empty stack or
// pushing onto a full one) throws CalculatorError, which the calculator catches
// around its run.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

enum StackKind : uint8_t {
    STACK_INTEGER = 1,
    STACK_REAL = 2,
    STACK_BOOLEAN = 3,
    STACK_PROCEDURE = 4,
};

union StackValue {
    int32_t integer; // Integer; Boolean as 0 or 1
    double real;
    const char *procedure; // points at the procedure's opening brace in the program text
};

struct StackEntry {
    uint8_t kind = 0;
    StackValue value{};
};

class CalculatorError : public std::runtime_error
{
  public:
    CalculatorError() : std::runtime_error("calculator error") {}
};

class Stack
{
  public:
    explicit Stack(int32_t capacity);

    void pushInteger(int32_t value);
    void pushReal(double value);
    void pushBoolean(bool value);
    void pushProcedure(const char *text);
    void pushEntry(uint8_t kind, StackValue value);
    void pushEntry(const StackEntry &entry) { pushEntry(entry.kind, entry.value); }

    // Kind of the top entry; throws when the stack is empty.
    uint8_t peekKind() const;
    // The entry depth places below the top (0 = top); throws when there is none.
    const StackEntry &peek(int32_t depth) const;

    int32_t popInteger();
    // A Real as it is, an Integer converted.
    double popNumber();
    bool popBoolean();
    const char *popProcedure();
    StackEntry popAny();

    // Rotates the top n entries by j places; positive j moves them toward the top.
    void roll(int32_t n, int32_t j);

    int32_t capacity() const { return capacity_; }

    int32_t top = 0;
    std::unique_ptr<StackEntry[]> entries;

  private:
    int32_t capacity_;
};
