/*
 * Runs small PostScript calculator programs as text, through the same two steps each time:
 * extractCalculatorBody finds the part between the outer braces, then runCalculatorProgram works
 * on a Stack that the test inspects afterwards. Results are checked for number kind as well as
 * value, because later operators accept or refuse operands by kind. Bad, endless or too deeply
 * nested programs must end in a CalculatorError that run() turns into false.
 */
#include "content/Calculator.h"

#include "content/Stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{

// Runs a whole program text ("{ ... }") on a fresh stack holding the inputs.
// False when the run raised the calculator's error.
bool run(const std::string &program, std::initializer_list<double> inputs, Stack &stack)
{
    char *raw = nullptr;
    const char *begin = nullptr;
    const char *end = nullptr;
    const bool found = extractCalculatorBody(reinterpret_cast<const unsigned char *>(program.data()),
                                             static_cast<int32_t>(program.size()), raw, begin, end);
    // Takes ownership before the early return, so the buffer is freed on every path, and holds it
    // until the program has run.
    std::unique_ptr<char[]> copy(raw);
    if (!found)
        return false;
    // Pushing the inputs can overflow the stack too, so it belongs inside the try. Only
    // CalculatorError counts as failure; another exception would escape and fail the test.
    try {
        for (double input : inputs)
            stack.pushReal(input);
        runCalculatorProgram(begin, end, stack);
    } catch (const CalculatorError &) {
        return false;
    }
    return true;
}

// The initializer_list only refers to its numbers, so copying a ResultCase does not copy them; the
// cases are therefore brace-initialised right in the table.
struct ResultCase {
    const char *program;
    std::initializer_list<double> inputs;
    uint8_t kind;
    double value;
};

TEST(CalculatorTest, OperatorsGiveTheirResultKindAndValue)
{
    // Integer arithmetic turns real at the limits of 32 bits: 2147483646 + 1 is already real. A
    // literal such as 1.0 counts as an integer, and truncate and round return integers while
    // ceiling and floor keep the operand's kind. Division goes toward zero (-7 2 idiv is -3, mod
    // is -1), and round moves halves away from zero. Angles are in degrees from 0 up to 360. The
    // first program gives the larger input: 0.3 0.7 is swapped to 0.7 0.3, then the top is popped.
    const ResultCase cases[] = {
        {"{ 2 copy lt { exch } if pop }", {0.3, 0.7}, STACK_REAL, 0.7},
        {"{ 2 copy lt { exch } if pop }", {0.7, 0.3}, STACK_REAL, 0.7},
        {"{ 1 2 add }", {}, STACK_INTEGER, 3},
        {"{ 1.5 2 add }", {}, STACK_REAL, 3.5},
        {"{ 2147483646 1 add }", {}, STACK_REAL, 2147483647.0},
        {"{ -2147483647 1 sub }", {}, STACK_REAL, -2147483648.0},
        {"{ 65536 65536 mul }", {}, STACK_REAL, 4294967296.0},
        {"{ 1.0 }", {}, STACK_INTEGER, 1},
        {"{ 7 2 div }", {}, STACK_REAL, 3.5},
        {"{ -7 2 idiv }", {}, STACK_INTEGER, -3},
        {"{ -7 2 mod }", {}, STACK_INTEGER, -1},
        {"{ 7 -2 mod }", {}, STACK_INTEGER, 1},
        {"{ -3 abs }", {}, STACK_INTEGER, 3},
        {"{ -2.5 abs }", {}, STACK_REAL, 2.5},
        {"{ -2147483648 neg }", {}, STACK_REAL, 2147483648.0},
        {"{ 4 neg }", {}, STACK_INTEGER, -4},
        {"{ 2.3 ceiling }", {}, STACK_REAL, 3},
        {"{ -2.3 floor }", {}, STACK_REAL, -3},
        {"{ 5 floor }", {}, STACK_INTEGER, 5},
        {"{ -2.7 truncate }", {}, STACK_INTEGER, -2},
        {"{ 2.5 round }", {}, STACK_INTEGER, 3},
        {"{ -2.5 round }", {}, STACK_INTEGER, -3},
        {"{ 3.9 cvi }", {}, STACK_INTEGER, 3},
        {"{ 3 cvr }", {}, STACK_REAL, 3},
        {"{ 16 sqrt }", {}, STACK_REAL, 4},
        {"{ 90 sin }", {}, STACK_REAL, 1},
        {"{ 180 cos }", {}, STACK_REAL, -1},
        {"{ 1 1 atan }", {}, STACK_REAL, 45},
        {"{ -1 0 atan }", {}, STACK_REAL, 270},
        {"{ 0 -1 atan }", {}, STACK_REAL, 180},
        {"{ 2 10 exp }", {}, STACK_REAL, 1024},
        {"{ -2 3 exp }", {}, STACK_REAL, -8},
        {"{ 100 log }", {}, STACK_REAL, 2},
        {"{ 1 ln }", {}, STACK_REAL, 0},
        {"{ true false and { 1 } { 0 } ifelse }", {}, STACK_INTEGER, 0},
        {"{ true false or { 1 } { 0 } ifelse }", {}, STACK_INTEGER, 1},
        {"{ true true xor { 1 } { 0 } ifelse }", {}, STACK_INTEGER, 0},
        {"{ 12 10 and }", {}, STACK_INTEGER, 8},
        {"{ 12 10 or }", {}, STACK_INTEGER, 14},
        {"{ 12 10 xor }", {}, STACK_INTEGER, 6},
        {"{ 0 not }", {}, STACK_INTEGER, -1},
        {"{ false not { 1 } if }", {}, STACK_INTEGER, 1},
        {"{ 1 3 bitshift }", {}, STACK_INTEGER, 8},
        {"{ -16 -2 bitshift }", {}, STACK_INTEGER, -4},
        {"{ 1 40 bitshift }", {}, STACK_INTEGER, 0},
        {"{ 1 1.0 eq { 1 } { 0 } ifelse }", {}, STACK_INTEGER, 1},
        {"{ true true ne { 1 } { 0 } ifelse }", {}, STACK_INTEGER, 0},
        {"{ 2 2 le { 1 } { 0 } ifelse }", {}, STACK_INTEGER, 1},
        {"{ 2 2 lt { 1 } { 0 } ifelse }", {}, STACK_INTEGER, 0},
        {"{ 3 2 ge { 1 } { 0 } ifelse }", {}, STACK_INTEGER, 1},
        {"{ 2 2 gt { 1 } { 0 } ifelse }", {}, STACK_INTEGER, 0},
        {"{ 1 2 3 2 index add add add }", {}, STACK_INTEGER, 1 + 2 + 3 + 1},
        {"{ 1 2 3 3 1 roll pop pop }", {}, STACK_INTEGER, 3},
        {"{ 5 dup mul }", {}, STACK_INTEGER, 25},
        {"{ 1 2 exch sub }", {}, STACK_INTEGER, 1},
        // Braces need no spaces around them.
        {"{1 2 lt{3}{4}ifelse}", {}, STACK_INTEGER, 3},
        {"{ 0 copy 9 }", {}, STACK_INTEGER, 9},
    };
    for (const ResultCase &c : cases) {
        Stack stack(100);
        ASSERT_TRUE(run(c.program, c.inputs, stack)) << c.program;
        // One value must be left: a leftover operand would go unnoticed if only the top were
        // compared.
        ASSERT_EQ(stack.top, 1) << c.program;
        // The kind is read first, since popNumber removes the value. The tolerance absorbs
        // rounding in functions such as sin and atan.
        EXPECT_EQ(stack.peekKind(), c.kind) << c.program;
        EXPECT_NEAR(stack.popNumber(), c.value, 1e-9) << c.program;
    }
}

TEST(CalculatorTest, ErrorsAreRaisedAndCaught)
{
    // Each program breaks one rule: division by zero, a result that is not a real number, a wrong
    // operand kind, too few values, a negative count, an unknown word, unbalanced braces, the
    // wrong number of procedures for if or ifelse, or a value too large for an integer.
    const char *programs[] = {
        "{ 1 0 idiv }",
        "{ 1 0 mod }",
        "{ 1 0 div }",
        "{ -1 sqrt }",
        "{ -8 0.5 exp }",
        "{ 0 -1 exp }",
        "{ 0 ln }",
        "{ -1 log }",
        "{ true 1 add }",
        "{ 1.5 2 idiv }",
        "{ pop }",
        "{ 1 -1 copy }",
        "{ 1 -1 index }",
        "{ 1 2 -1 1 roll }",
        "{ 1 5 index }",
        "{ 1 2 3 copy }",
        "{ 1 foo }",
        "{ 1 { 2 }",
        "no braces at all",
        "{ true { } { } if }",
        "{ 1 { 2 } ifelse }",
        "{ 1.5 not }",
        "{ 1 true eq }",
        "{ 1e300 cvi }",
        "{ 1 2 3 { } 1 roll }",
    };
    for (const char *program : programs) {
        Stack stack(100);
        EXPECT_FALSE(run(program, {}, stack)) << program;
    }
}

TEST(CalculatorTest, StackLimitsAndRunawayProgramsEnd)
{
    // One value more than the 100 the stack holds.
    std::string full = "{";
    for (int i = 0; i < 101; ++i)
        full += " 1";
    full += " }";
    // Each turn wraps the text once more, which gives 5000 procedures inside each other.
    std::string nested = "1";
    for (int i = 0; i < 5000; ++i)
        nested = "true { " + nested + " } if";
    // The first self-running program leaves just one procedure on the stack at each level: dup
    // makes two, and if consumes one. The stack limit therefore cannot end it, and the depth or
    // length of the run has to be limited as well.
    const std::string programs[] = {
        full,
        // A procedure that runs a copy of itself, once and twice per run.
        "{ { dup true exch if } dup true exch if }",
        "{ { dup dup true exch if true exch if } dup true exch if }",
        // Procedures run inside each other far deeper than any real function.
        "{ " + nested + " }",
    };
    for (const std::string &program : programs) {
        Stack stack(100);
        // The nested program is far too long for a message, so only its start is printed.
        EXPECT_FALSE(run(program, {}, stack)) << program.substr(0, 60);
    }
    // The counterpart to the first case: exactly 100 values still fit, so the limit is not one too
    // low.
    Stack stack(100);
    std::string exact = "{";
    for (int i = 0; i < 100; ++i)
        exact += " 1";
    exact += " }";
    EXPECT_TRUE(run(exact, {}, stack));
    EXPECT_EQ(stack.top, 100);
}

} // namespace
