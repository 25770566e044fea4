/*
 * Checks asciiHexDecode with a table of inputs and with one call whose output limit is smaller
 * than the data. The parameterized test compares the return value first, then either the decoded
 * bytes or the empty state that a failed call must leave behind. The limit test stands apart
 * because the table runs with SIZE_MAX.
 */
#include "filters/Filter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct HexCase {
    const char *name;
    std::string input;
    bool ok;
    std::string expected;
};

class AsciiHexDecodeTest : public testing::TestWithParam<HexCase>
{
};

TEST_P(AsciiHexDecodeTest, Decodes)
{
    const HexCase &c = GetParam();
    DecodedBytes out;
    const bool ok = asciiHexDecode(reinterpret_cast<const unsigned char *>(c.input.data()), c.input.size(),
                                   SIZE_MAX, out);
    ASSERT_EQ(ok, c.ok);
    if (!ok) {
        EXPECT_EQ(out.data, nullptr);
        EXPECT_EQ(out.length, 0u);
        return;
    }
    // Checked before the string is built from the pointer; it also holds for the inputs that
    // decode to nothing.
    ASSERT_NE(out.data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.data.get()), out.length), c.expected);
}

// A last digit without a partner counts as the high half of a byte: "414" gives 0x41 and 0x40. In
// "41>zz" the z's would fail as digits, so success shows that reading ends at '>'. The NUL case
// splits its literal because "\01" would be read as one octal escape.
INSTANTIATE_TEST_SUITE_P(Cases, AsciiHexDecodeTest,
                         testing::Values(HexCase{"FiveBytes", "48656C6C6F>", true, "Hello"},
                                         HexCase{"MixedCase", "aBcD", true, "\xab\xcd"},
                                         HexCase{"OddDigitBeforeEnd", "4>", true, "\x40"},
                                         HexCase{"OddDigitAtEndOfData", "414", true, "A\x40"},
                                         HexCase{"StopsAtEndMark", "41>zz", true, "A"},
                                         HexCase{"Empty", "", true, ""},
                                         HexCase{"EndMarkOnly", ">", true, ""},
                                         // White space anywhere is skipped, also inside a pair.
                                         HexCase{"SpaceBetweenPairs", "4865 6C6C6F>", true, "Hello"},
                                         HexCase{"LineBreaks", "48\r\n65\n6\t C\f>", true, "Hel"},
                                         HexCase{"NulIsWhiteSpace",
                                                 std::string("4\0"
                                                             "1>",
                                                             4),
                                                 true, "A"},
                                         HexCase{"NotADigit", "4G>", false, ""},
                                         HexCase{"VerticalTabIsNoSpace", "41\v42>", false, ""}),
                         [](const testing::TestParamInfo<HexCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(AsciiHexDecode, StopsAtTheOutputLimit)
{
    // The literal's own terminating NUL is left out of the size. Two bytes fill the limit while
    // "43" is still unread, so the result is marked truncated.
    const unsigned char data[] = "41 42 43>";
    DecodedBytes out;
    ASSERT_TRUE(asciiHexDecode(data, sizeof data - 1, 2, out));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.data.get()), out.length), "AB");
    EXPECT_TRUE(out.truncated);
}

} // namespace
