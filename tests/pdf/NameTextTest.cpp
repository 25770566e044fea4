/*
 * Passes heap texts through one chain of construction, move, release and reset, and checks after
 * each step which holder has the text. Each step starts from the state the previous one left, so
 * their order matters. Being empty means equal to nullptr, which differs from holding the text "".
 * A second test fills names from lexer tokens.
 */
#include "pdf/NameText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace
{

char *owned(const std::string &text)
{
    // The extra byte holds the terminator. The block comes from new[] because the code under test
    // takes it over, and the tests never free it themselves.
    char *block = new char[text.size() + 1];
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

// Texts held in place and apart, on both sides of the inline length, survive
// every hand-over: reset, move, release and reset again.
TEST(NameTextTest, TextsOfEveryLengthSurviveEveryHandOver)
{
    const std::string texts[] = {"", "/A", std::string(NameText::kInlineLength, 'x'),
                                 std::string(NameText::kInlineLength + 1, 'y'), "/" + std::string(200, 'z')};
    for (const std::string &text : texts) {
        NameText name(owned(text));
        ASSERT_NE(name, nullptr) << text;
        EXPECT_STREQ(name.get(), text.c_str());

        NameText moved(std::move(name));
        EXPECT_EQ(name, nullptr) << text;
        EXPECT_STREQ(moved.get(), text.c_str());
        NameText assigned;
        assigned = std::move(moved);
        EXPECT_EQ(moved, nullptr) << text;
        EXPECT_STREQ(assigned.get(), text.c_str());

        // release hands over a block of its own that the caller frees.
        std::unique_ptr<char[]> released(assigned.release());
        EXPECT_EQ(assigned, nullptr) << text;
        ASSERT_NE(released, nullptr);
        EXPECT_STREQ(released.get(), text.c_str());

        // The unique_ptr gives up its block first, so only the name owns it afterwards.
        assigned.reset(released.release());
        EXPECT_STREQ(assigned.get(), text.c_str());
        assigned.reset(owned("/B"));
        EXPECT_STREQ(assigned.get(), "/B");
        assigned.reset();
        EXPECT_EQ(assigned, nullptr);
        EXPECT_FALSE(static_cast<bool>(assigned));
    }
}

TEST(NameTextTest, ATokenGivesItsShortOrOwnedText)
{
    TokenValue shortToken;
    // Six bytes are the five characters and the terminator.
    std::memcpy(shortToken.shortName, "/Type", 6);
    EXPECT_STREQ(NameText::fromToken(shortToken).get(), "/Type");

    TokenValue longToken;
    longToken.text = owned("/AVeryLongNameIndeed");
    EXPECT_STREQ(NameText::fromToken(longToken).get(), "/AVeryLongNameIndeed");
}

} // namespace
