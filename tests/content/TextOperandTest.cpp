/*
 * Checks how TextOperand gathers the tokens of a text operand that white space has split, and how
 * it finds where the shown string or array begins. Tokens are appended with a space between them
 * until complete reports balanced brackets. stringStart and arrayStart then point into the
 * gathered text, so what they return includes the operator behind the operand.
 */
#include "content/TextOperand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TextOperand gathered(const std::vector<const char *> &tokens)
{
    TextOperand operand;
    for (const char *token : tokens)
        operand.append(token);
    return operand;
}

TEST(TextOperandTest, CompleteWhenBracketsBalance)
{
    struct Case {
        std::vector<const char *> tokens;
        bool complete;
    };
    const Case cases[] = {
        {{"[(Hello", "World)]"}, true},
        {{"[(a]", "b)"}, false},     // the bracket inside the string does not count
        {{"[(a]", "b)]"}, true},     //
        {{"[(a\\)", "b)]"}, true},   // an escaped parenthesis stays in the string
        {{"[[(x)]", "(y)"}, false},  // nested arrays
        {{"(a", "(b)", "c)"}, true}, // nested parentheses
        {{"(a\\)", "b"}, false},     // escaped closing parenthesis
        {{"<41>"}, false},           // hexadecimal strings are never gathered
        {{"[(a)]", "]"}, false},     // more closers than openers
    };
    for (const Case &c : cases) {
        const TextOperand operand = gathered(c.tokens);
        EXPECT_EQ(operand.complete(), c.complete) << c.tokens.front() << " ...";
    }
}

TEST(TextOperandTest, ShowStartIsLastOpenerAtDepthZero)
{
    TextOperand operand = gathered({"(a)", "(b", "c)", "Tj"});
    ASSERT_NE(operand.stringStart(), nullptr);
    EXPECT_STREQ(operand.stringStart(), "(b c) Tj");

    // The opener of the second array is the last one at depth zero. The ] inside (y ]) belongs to
    // the string and must not close the array early.
    operand = gathered({"[(x)]", "[(y", "])]", "TJ"});
    ASSERT_NE(operand.arrayStart(), nullptr);
    EXPECT_STREQ(operand.arrayStart(), "[(y ])] TJ");

    // No opener: the whole text; unbalanced: nothing to show.
    operand = gathered({"Tj"});
    EXPECT_STREQ(operand.stringStart(), "Tj");
    operand = gathered({"(open", "Tj"});
    EXPECT_EQ(operand.stringStart(), nullptr);
}

TEST(TextOperandTest, OverlongOperandIsBalancedButNotKept)
{
    TextOperand operand;
    operand.replace("[(start");
    const std::string chunk(4096, 'x');
    // An append stores the chunk and a joining space, 4097 bytes, so the loop ends once the total
    // is past the limit.
    for (size_t stored = 0; stored <= TextOperand::maxStoredBytes; stored += chunk.size() + 1)
        operand.append(chunk.c_str());
    operand.append("end)]");
    EXPECT_TRUE(operand.complete());
    EXPECT_EQ(operand.arrayStart(), nullptr);

    // After an overlong operand, replace has to clear the overflow as well as the text, or the
    // next short operand would be lost too.
    operand.replace("[(short)]");
    EXPECT_STREQ(operand.arrayStart(), "[(short)]");
}

} // namespace
