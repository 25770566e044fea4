#include "content/OperandWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(OperandWindowTest, SixNewestTokensOldestFirst)
{
    OperandWindow window;
    // Before any token every slot reads as empty text and as 0.
    for (int position = 1; position <= OperandWindow::size; ++position) {
        EXPECT_STREQ(window.text(position), "");
        EXPECT_EQ(window.number(position), 0.0);
    }
    char tokens[8][8] = {"1", "2.5", "-.5", "x", "7", "+3", "12abc", "1e999"};
    for (char *token : tokens)
        window.shift(token);
    // The first two dropped out; non-numbers read as 0, a prefix as its number.
    EXPECT_EQ(window.number(1), -0.5);
    EXPECT_EQ(window.number(2), 0.0);
    EXPECT_EQ(window.number(3), 7.0);
    EXPECT_EQ(window.number(4), 3.0);
    EXPECT_EQ(window.number(5), 12.0);
    EXPECT_EQ(window.integer(5), 12);
    EXPECT_STREQ(window.operands()[5], "1e999");
}

} // namespace
