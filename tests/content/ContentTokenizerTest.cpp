/*
 * Runs short content strings through ContentTokenizer and compares the resulting tokens with an
 * expected list. tokensOf pulls tokens until next() returns null; after an ID token it has the
 * tokenizer jump over the image bytes before asking for more, since binary data would otherwise be
 * cut into tokens.
 */
#include "content/ContentTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> tokensOf(const std::string &content, bool skipInlineData = true)
{
    ContentTokenizer tokenizer(content.data(), content.size());
    std::vector<std::string> tokens;
    while (const char *token = tokenizer.next()) {
        tokens.emplace_back(token);
        if (skipInlineData && tokens.back() == "ID")
            tokenizer.skipInlineImageData();
    }
    return tokens;
}

using Tokens = std::vector<std::string>;

struct TokenCase {
    const char *label;
    std::string content;
    Tokens expected;
};

TEST(ContentTokenizerTest, CutsAtWhiteSpaceAndDelimiters)
{
    // Zero bytes count as white space, so the second case passes its length, 12, explicitly. Its
    // literal is split before the 4 because \0 followed by 4 would be read as one octal escape.
    const TokenCase cases[] = {
        {"operands and operator", "/F1 12 Tf", {"/F1", "12", "Tf"}},
        {"all white space",
         std::string(" \t1\r\n2\n\f3\0"
                     "4 ",
                     12),
         {"1", "2", "3", "4"}},
        {"compact names",
         "1 0 0 1 0 0 cm/Im0 Do/F1 9 Tf",
         {"1", "0", "0", "1", "0", "0", "cm", "/Im0", "Do", "/F1", "9", "Tf"}},
        {"inline dictionary", "BI/W 8/H 8/CS/G ID", {"BI", "/W", "8", "/H", "8", "/CS", "/G", "ID"}},
        {"arrays and strings",
         "[(a b)-20(c\\)d)]TJ <41 42>Tj",
         {"[", "(a b)", "-20", "(c\\)d)", "]", "TJ", "<41 42>", "Tj"}},
        {"nested string", "(a(b)c)Tj", {"(a(b)c)", "Tj"}},
        {"dictionaries and braces", "<</A[1]>>{x}", {"<<", "/A", "[", "1", "]", ">>", "{", "x", "}"}},
        {"comments", "q % a comment cm\nQ%\rn", {"q", "Q", "n"}},
        {"unterminated string", "(abc Do", {"(abc Do"}},
        {"empty content", "", {}},
        {"white space only", " \r\n\t ", {}},
        {"token at the very end", "q", {"q"}},
    };
    for (const TokenCase &c : cases)
        EXPECT_EQ(tokensOf(c.content), c.expected) << c.label;
}

TEST(ContentTokenizerTest, InlineImageDataIsSkippedUpToEI)
{
    const char raw[] = "BI /W 2 /H 1 ID \x00\xff Do EIx\n EI /Im1 Do";
    const std::string data(raw, sizeof raw - 1);
    EXPECT_EQ(tokensOf(data), (Tokens{"BI", "/W", "2", "/H", "1", "ID", "EI", "/Im1", "Do"}));
    // Without an EI the data runs to the end of the content.
    EXPECT_EQ(tokensOf(std::string("ID \x01 Do", 7)), (Tokens{"ID"}));
}

} // namespace
