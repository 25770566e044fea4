/*
 * Feeds hand-encoded run-length data to runLengthDecode and checks the decoded bytes, their length
 * and the truncated flag. The table cases share one parameterized body that sets no output limit,
 * so they test how control bytes and input that ends early are read. A separate test decodes one
 * long input under two limits into the same result object. Input that ends early still has to
 * return true with what could be decoded.
 */
#include "filters/Filter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Input is a std::string because encoded data can hold zero bytes. Such cases pass an explicit
// length, since building from a plain literal would stop at the first zero.
struct RunCase {
    const char *name;
    std::string input;
    std::string expected;
};

class RunLengthDecodeTest : public testing::TestWithParam<RunCase>
{
};

TEST_P(RunLengthDecodeTest, Decodes)
{
    const RunCase &c = GetParam();
    DecodedBytes out;
    ASSERT_TRUE(runLengthDecode(reinterpret_cast<const unsigned char *>(c.input.data()), c.input.size(),
                                SIZE_MAX, out));
    // This holds for the Empty case too: a result of length zero still has to come with a buffer.
    ASSERT_NE(out.data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.data.get()), out.length), c.expected);
}

// A control byte n below 128 copies the next n + 1 bytes, and one above 128 repeats the next byte
// 257 - n times: 0x02 copies "abc", 0xFE (254) gives three x and 0x81 (129) gives 128. Literals
// are split after a hex escape because a following "a" or "A" would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLengthDecodeTest,
    testing::Values(RunCase{"LiteralRepeatAndTrailing128",
                            std::string("\x02"
                                        "abc"
                                        "\xFE"
                                        "x"
                                        "\x80",
                                        7),
                            "abcxxx"},
                    RunCase{"128InTheMiddleIsSkipped",
                            std::string("\x00"
                                        "A"
                                        "\x80\x00"
                                        "B",
                                        5),
                            "AB"},
                    RunCase{"LongestRepeat",
                            std::string("\x81"
                                        "A"),
                            std::string(128, 'A')},
                    RunCase{"LongestLiteral", std::string("\x7F") + std::string(128, 'q'),
                            std::string(128, 'q')},
                    // A literal run that promises more than the input holds yields what is there.
                    RunCase{"LiteralOverrun",
                            std::string("\x05"
                                        "ab"),
                            "ab"},
                    RunCase{"RepeatWithoutItsByte",
                            std::string("\x00"
                                        "A"
                                        "\xFE",
                                        3),
                            "A"},
                    RunCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

TEST(RunLengthDecode, StopsAtTheOutputLimit)
{
    // 128 bytes from every two input bytes: the output stops at the limit
    // and is marked truncated, without allocating for the rest.
    std::string input;
    for (int i = 0; i < 1000; ++i)
        input += "\x81x";
    DecodedBytes out;
    // Seven runs give 896 bytes, so the eighth is cut after 104.
    ASSERT_TRUE(
        runLengthDecode(reinterpret_cast<const unsigned char *>(input.data()), input.size(), 1000, out));
    EXPECT_EQ(out.length, 1000u);
    EXPECT_TRUE(out.truncated);
    // A limit equal to the full output, 1000 runs of 128, is not a truncation. Since out is
    // reused, the flag from the first call must be cleared.
    ASSERT_TRUE(
        runLengthDecode(reinterpret_cast<const unsigned char *>(input.data()), input.size(), 128000, out));
    EXPECT_EQ(out.length, 128000u);
    EXPECT_FALSE(out.truncated);
}

} // namespace
