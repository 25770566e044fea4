#include "filters/Filter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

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
    FilterBuffer out;
    int32_t outLength = -1;
    ASSERT_TRUE(runLengthDecode(reinterpret_cast<const unsigned char *>(c.input.data()),
                                static_cast<int32_t>(c.input.size()), out, outLength));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.get()), static_cast<size_t>(outLength)),
              c.expected);
}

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

TEST(RunLengthDecode, RefusesOutputBeyondOneGibibyte)
{
    // 128 bytes from every two input bytes: 17 MB of input ask for just over 1 GiB.
    std::string input;
    for (int i = 0; i < (1 << 23) + 1; ++i)
        input += "\x81x";
    FilterBuffer out;
    int32_t outLength = 0;
    EXPECT_FALSE(runLengthDecode(reinterpret_cast<const unsigned char *>(input.data()),
                                 static_cast<int32_t>(input.size()), out, outLength));
    EXPECT_EQ(out, nullptr);
}

TEST(RunLengthDecode, RefusesNegativeLength)
{
    const unsigned char data[] = {0x00, 0x41};
    FilterBuffer out;
    int32_t outLength = 0;
    EXPECT_FALSE(runLengthDecode(data, -1, out, outLength));
}

} // namespace
