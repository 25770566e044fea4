/*
 * Checks how stringTokenBytes turns a literal or hexadecimal string token into bytes; other tokens
 * give an empty string.
 */
#include "content/StringToken.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(StringTokenTest, LiteralAndHexadecimalStrings)
{
    struct Case {
        const char *token;
        std::string bytes;
    };
    // An octal escape takes at most three digits, so \0610 is the character 1 followed by 0. An
    // odd last hex digit is padded with 0: <414> gives 0x41 0x40.
    const Case cases[] = {
        {"(abc)", "abc"},
        {"(a(b)c)", "a(b)c"},
        {"(\\n\\r\\t\\b\\f\\(\\)\\\\)", "\n\r\t\b\f()\\"},
        {"(\\101\\0610\\7)", std::string("A10\x07", 4)},
        {"(line\\\ncontinued)", "linecontinued"},
        {"(unterminated", "unterminated"},
        {"<41 42\n43>", "ABC"},
        {"<414>", "A@"},
        {"<>", ""},
        {"<<", ""},
        {"/Name", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stringTokenBytes(c.token), c.bytes) << c.token;
}

} // namespace
