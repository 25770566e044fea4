/*
 * Checks the operand stack of the calculator: typed pops, its limits and roll. Misuse has to throw
 * CalculatorError and leave the stack as it was, which the tests show by going on with the same
 * stack after a throw.
 */
#include "content/Stack.h"

#include <gtest/gtest.h>

namespace
{

TEST(StackTest, TypedPopsCheckTheKind)
{
    Stack stack(10);
    stack.pushInteger(7);
    stack.pushReal(2.5);
    stack.pushBoolean(true);
    stack.pushProcedure("{ }");
    EXPECT_EQ(stack.peekKind(), STACK_PROCEDURE);
    // The failed pop must not remove the procedure, since the next line still pops it.
    EXPECT_THROW(stack.popInteger(), CalculatorError);
    EXPECT_STREQ(stack.popProcedure(), "{ }");
    EXPECT_THROW(stack.popNumber(), CalculatorError);
    EXPECT_TRUE(stack.popBoolean());
    EXPECT_THROW(stack.popBoolean(), CalculatorError);
    EXPECT_DOUBLE_EQ(stack.popNumber(), 2.5);
    // An Integer reads as a number too.
    EXPECT_DOUBLE_EQ(stack.popNumber(), 7.0);
    EXPECT_EQ(stack.top, 0);
}

TEST(StackTest, OverflowAndUnderflowAreErrors)
{
    Stack stack(3);
    EXPECT_THROW(stack.popAny(), CalculatorError);
    EXPECT_THROW(stack.peekKind(), CalculatorError);
    for (int i = 0; i < 3; ++i)
        stack.pushInteger(i);
    EXPECT_THROW(stack.pushInteger(3), CalculatorError);
    EXPECT_EQ(stack.top, 3);
    EXPECT_THROW(stack.peek(3), CalculatorError);
}

TEST(StackTest, RollRotatesTheTopEntries)
{
    struct Case {
        int n;
        int j;
        int expected[4]; // bottom to top
    };
    // The stack starts as 0 1 2 3. Rolling the top 3 by 1 moves the 3 below 1 and 2. Amounts wrap
    // around n, so 4 acts like 1 and -7 like -1; n = 0 moves nothing.
    const Case cases[] = {
        {3, 1, {0, 3, 1, 2}},  {3, -1, {0, 2, 3, 1}}, {3, 4, {0, 3, 1, 2}},
        {3, -7, {0, 2, 3, 1}}, {4, 2, {2, 3, 0, 1}},  {0, 5, {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        Stack stack(4);
        for (int i = 0; i < 4; ++i)
            stack.pushInteger(i);
        stack.roll(c.n, c.j);
        // Pops deliver the top first, so the expected entries are compared from the last to the
        // first.
        for (int i = 3; i >= 0; --i)
            EXPECT_EQ(stack.popInteger(), c.expected[i]) << "n=" << c.n << " j=" << c.j << " at " << i;
    }
    Stack stack(4);
    stack.pushInteger(1);
    EXPECT_THROW(stack.roll(2, 1), CalculatorError);
    EXPECT_THROW(stack.roll(-1, 1), CalculatorError);
}

} // namespace
