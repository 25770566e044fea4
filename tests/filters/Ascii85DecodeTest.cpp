/*
 * Checks ascii85Decode from three sides: a table of small inputs with known results, random data
 * written by a plain encoder and read back, and the handling of output size. The table and the
 * round trip go through decode, which also checks what the decoder leaves in its output on success
 * and on failure. The tests of the output limit call the decoder directly, because decode passes
 * SIZE_MAX.
 */
#include "filters/Filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{

// Empty output still needs a non-null buffer, and a failed call must leave null data and length 0.
// On failure result keeps its old value, so callers look at it only after true.
bool decode(const std::string &input, std::string &result)
{
    DecodedBytes out;
    const bool ok =
        ascii85Decode(reinterpret_cast<const unsigned char *>(input.data()), input.size(), SIZE_MAX, out);
    if (ok) {
        EXPECT_NE(out.data, nullptr);
        result.assign(reinterpret_cast<const char *>(out.data.get()), out.length);
    } else {
        EXPECT_EQ(out.data, nullptr);
        EXPECT_EQ(out.length, 0u);
    }
    return ok;
}

struct A85Case {
    const char *name;
    std::string input;
    bool ok;
    std::string expected;
};

class Ascii85DecodeTest : public testing::TestWithParam<A85Case>
{
};

TEST_P(Ascii85DecodeTest, Decodes)
{
    const A85Case &c = GetParam();
    std::string result;
    ASSERT_EQ(decode(c.input, result), c.ok);
    if (c.ok) {
        EXPECT_EQ(result, c.expected);
    }
}

// FCfN8 stands for the digits 37, 34, 69, 45, 23, in base 85 the value 0x74657374, "test". The
// digits end at 'u' (84), so 'v' in OutOfRange is the first character past them. Inputs and
// results holding NUL bytes need an explicit length, or the string would end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ascii85DecodeTest,
    testing::Values(
        A85Case{"LoneZ", "z", true, std::string(4, '\0')}, A85Case{"WholeGroup", "FCfN8~>", true, "test"},
        A85Case{"PartialGroupOfFour", "G^4T~>", true, "xyz"}, A85Case{"PartialGroupOfTwo", "5l~>", true, "A"},
        A85Case{"AllOnes", "s8W-!~>", true, "\xFF\xFF\xFF\xFF"}, A85Case{"NoEndMark", "FCfN8", true, "test"},
        A85Case{"ZBetweenGroups", "FCfN8zFCfN8~>", true, std::string("test\0\0\0\0test", 12)},
        A85Case{"LineBreaksBetweenGroups", "FCfN8\r\nFCfN8\n~>", true, "testtest"},
        A85Case{"Empty", "", true, ""}, A85Case{"EndMarkOnly", "~>", true, ""},
        // White space anywhere is skipped, as mutool and ImageMagick write
        // line breaks every few dozen characters.
        A85Case{"SpaceBetweenGroups", "FCfN8 FCfN8~>", true, "testtest"},
        A85Case{"TabInsideGroup", "FC\tfN8~>", true, "test"},
        A85Case{"EveryWhiteSpaceInsideGroup", std::string("F\0C\f f\rN\n8~>", 12), true, "test"},
        A85Case{"SingleCharacterBeforeEndMark", "FCfN8F~>", false, ""},
        A85Case{"SingleCharacterAtEndOfData", "F", false, ""}, A85Case{"ZInsideGroup", "FCzN8~>", false, ""},
        A85Case{"OutOfRange", "FCfNv~>", false, ""}, A85Case{"LoneTilde", "FC~", false, ""}),
    [](const testing::TestParamInfo<A85Case> &info) { return std::string(info.param.name); });

// A plain encoder: partial final groups are written with the missing digits
// left out, as every encoder does.
std::string encode85(const std::string &bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        // n bytes give n + 1 digits. "A" is padded to 0x41000000, whose first two digits are 20
        // and 75, written "5l".
        const size_t n = std::min<size_t>(4, bytes.size() - i);
        uint32_t value = 0;
        for (size_t j = 0; j < 4; ++j)
            value = (value << 8) | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        char digits[5];
        // The remainder is the lowest digit, so the group fills from its end. A zero group comes
        // out as "!!!!!", not as 'z'.
        for (int j = 4; j >= 0; --j) {
            digits[j] = static_cast<char>('!' + value % 85);
            value /= 85;
        }
        out.append(digits, n + 1);
    }
    return out + "~>";
}

TEST(Ascii85Decode, RoundTripsEveryFinalGroupLength)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(7);
    for (size_t length = 1; length <= 40; ++length) {
        for (int trial = 0; trial < 20; ++trial) {
            std::string bytes(length, '\0');
            for (char &b : bytes)
                b = static_cast<char>(random());
            std::string result;
            ASSERT_TRUE(decode(encode85(bytes), result));
            ASSERT_EQ(result, bytes) << "length " << length;
        }
    }
}

TEST(Ascii85Decode, ManyZGroupsOutgrowTheInput)
{
    // Each 'z' writes four bytes, more than the input it takes.
    std::string result;
    ASSERT_TRUE(decode(std::string(10000, 'z') + "FCfN8~>", result));
    EXPECT_EQ(result, std::string(40000, '\0') + "test");
}

TEST(Ascii85Decode, StopsAtTheOutputLimit)
{
    // The limit of 10 falls inside the third group of four bytes. The limit of 4000 is exactly the
    // full output, which must not count as truncated, even though out still holds the flag from
    // the first call.
    DecodedBytes out;
    const std::string input = std::string(1000, 'z') + "~>";
    ASSERT_TRUE(ascii85Decode(reinterpret_cast<const unsigned char *>(input.data()), input.size(), 10, out));
    EXPECT_EQ(out.length, 10u);
    EXPECT_TRUE(out.truncated);
    ASSERT_TRUE(
        ascii85Decode(reinterpret_cast<const unsigned char *>(input.data()), input.size(), 4000, out));
    EXPECT_EQ(out.length, 4000u);
    EXPECT_FALSE(out.truncated);
}

} // namespace
