#include "content/ContentTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> tokensOf(const std::string &content, bool skipInlineData = true)
{
    std::vector<char> buffer(content.begin(), content.end());
    buffer.push_back('\0');
    ContentTokenizer tokenizer(buffer.data(), content.size());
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

TEST(ContentTokenizerTest, CutsAtSeparatorsOnly)
{
    const TokenCase cases[] = {
        {"operands and operator", "/F1 12 Tf", {"/F1", "12", "Tf"}},
        {"all four separators", " \t1\r\n2\n\n3 ", {"1", "2", "3"}},
        {"delimiters stay inside", "[(a)-20(b)]TJ <41>Tj", {"[(a)-20(b)]TJ", "<41>Tj"}},
        {"form feed is no separator", "a\fb", {"a\fb"}},
        {"empty content", "", {}},
        {"separators only", " \r\n\t ", {}},
        {"token at the very end", "q", {"q"}},
    };
    for (const TokenCase &c : cases)
        EXPECT_EQ(tokensOf(c.content), c.expected) << c.label;
}

TEST(ContentTokenizerTest, ZeroByteEndsTokenOrContent)
{
    // Directly after a token a zero only ends that token; after a separator it
    // ends the content.
    EXPECT_EQ(tokensOf(std::string("q\0Q n", 5)), (Tokens{"q", "Q", "n"}));
    EXPECT_EQ(tokensOf(std::string("q \0Q n", 6)), (Tokens{"q"}));
    EXPECT_EQ(tokensOf(std::string("\0q", 2)), (Tokens{}));
}

TEST(ContentTokenizerTest, InlineImageDataIsSkippedUpToEI)
{
    const char raw[] = "BI /W 2 /H 1 ID \x00\xff Do EIx\n EI /Im1 Do";
    const std::string data(raw, sizeof raw - 1);
    EXPECT_EQ(tokensOf(data), (Tokens{"BI", "/W", "2", "/H", "1", "ID", "EI", "/Im1", "Do"}));
    // Without an EI the data runs to the end of the content.
    EXPECT_EQ(tokensOf(std::string("ID \x01 Do", 7)), (Tokens{"ID"}));
    // Without skipping, the zero byte after a separator would end the content.
    EXPECT_EQ(tokensOf(data, false), (Tokens{"BI", "/W", "2", "/H", "1", "ID"}));
}

} // namespace
