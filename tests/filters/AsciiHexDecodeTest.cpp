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
    FilterBuffer out;
    int32_t outLength = -1;
    const bool ok = asciiHexDecode(reinterpret_cast<const unsigned char *>(c.input.data()),
                                   static_cast<int32_t>(c.input.size()), out, outLength);
    ASSERT_EQ(ok, c.ok);
    if (!ok) {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(outLength, 0);
        return;
    }
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.get()), static_cast<size_t>(outLength)),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AsciiHexDecodeTest,
    testing::Values(HexCase{"FiveBytes", "48656C6C6F>", true, "Hello"},
                    HexCase{"MixedCase", "aBcD", true, "\xab\xcd"},
                    HexCase{"OddDigitBeforeEnd", "4>", true, "\x40"},
                    HexCase{"OddDigitAtEndOfData", "414", true, "A\x40"},
                    HexCase{"StopsAtEndMark", "41>zz", true, "A"}, HexCase{"Empty", "", true, ""},
                    HexCase{"EndMarkOnly", ">", true, ""},
                    HexCase{"SpaceBetweenPairs", "4865 6C6C6F>", false, ""},
                    HexCase{"LineBreak", "48\n65>", false, ""}, HexCase{"NotADigit", "4G>", false, ""}),
    [](const testing::TestParamInfo<HexCase> &info) { return std::string(info.param.name); });

TEST(AsciiHexDecode, RefusesNegativeLength)
{
    const unsigned char data[] = "41";
    FilterBuffer out;
    int32_t outLength = 0;
    EXPECT_FALSE(asciiHexDecode(data, -12345, out, outLength));
}

} // namespace
