/*
 * Pins down integer arithmetic and conversions that report a result outside the target type
 * instead of wrapping. The forms with an output argument return a bool and leave the output alone
 * on failure; the value forms return a std::optional that is empty on failure. Many inputs sit
 * exactly on a type's limit or one past it, so that an off-by-one in a range check shows up.
 */
#include "pdf/CheckedMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace
{

constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr size_t kMaxSize = std::numeric_limits<size_t>::max();

TEST(CheckedMathTest, AddSubtractMultiplyReportOverflowAndLeaveTheResult)
{
    int64_t r = 7;
    EXPECT_TRUE(checkedAdd(kMax64 - 1, 1, r));
    EXPECT_EQ(r, kMax64);
    r = 7;
    EXPECT_FALSE(checkedAdd(kMax64, 1, r));
    EXPECT_FALSE(checkedSubtract(kMin64, 1, r));
    // 2^32 * 2^31 is 2^63, one more than INT64_MAX. With a negative factor the same magnitude is
    // INT64_MIN and fits, as checked below.
    EXPECT_FALSE(checkedMultiply(int64_t{1} << 32, int64_t{1} << 31, r));
    EXPECT_EQ(r, 7);
    EXPECT_TRUE(checkedMultiply(int64_t{-1} << 31, int64_t{1} << 32, r));
    EXPECT_EQ(r, kMin64);

    size_t s = 0;
    EXPECT_FALSE(checkedAdd(kMaxSize, 1, s));
    EXPECT_FALSE(checkedMultiply(kMaxSize / 2 + 1, 2, s));
    // Mixed types: the exact result must fit the result type.
    EXPECT_FALSE(checkedAdd(int64_t{-5}, size_t{3}, s));
    // The sum is judged by its exact value 2, although the operand -3 alone has no size_t
    // representation.
    EXPECT_TRUE(checkedAdd(int64_t{-3}, size_t{5}, s));
    EXPECT_EQ(s, 2u);
    int32_t i = 0;
    EXPECT_FALSE(checkedAdd(int64_t{INT32_MAX}, 1, i));
    EXPECT_TRUE(checkedSubtract(int64_t{INT32_MAX} + 1, 1, i));
    EXPECT_EQ(i, INT32_MAX);
}

TEST(CheckedMathTest, ValueFormsAndConversions)
{
    EXPECT_EQ(checkedSum<int64_t>(2, 3), 5);
    EXPECT_EQ(checkedSum<uint32_t>(UINT32_MAX, 1), std::nullopt);
    EXPECT_EQ(checkedProduct<size_t>(size_t{1} << 40, 4), size_t{1} << 42);
    EXPECT_EQ(checkedProduct<int32_t>(65536, 32768), std::nullopt);

    EXPECT_EQ(checkedCast<size_t>(int64_t{-1}), std::nullopt);
    EXPECT_EQ(checkedCast<int32_t>(int64_t{1} << 31), std::nullopt);
    EXPECT_EQ(checkedCast<int32_t>(int64_t{-2147483648LL}), INT32_MIN);
    EXPECT_EQ(checkedCast<uint8_t>(255), 255);
    EXPECT_EQ(checkedCast<int64_t>(kMaxSize), std::nullopt);
}

TEST(CheckedMathTest, NumbersFromTheFile)
{
    struct Case {
        double value;
        std::optional<int64_t> asInt64;
        std::optional<int32_t> asInt32;
    };
    // The range test applies to the truncated value: 2147483647.5 becomes INT32_MAX and passes.
    // INT64_MAX has no exact double and rounds to 2^63, so an upper bound compared in double must
    // be exclusive to refuse 9223372036854775808.0.
    const Case cases[] = {
        {0.0, 0, 0},
        {12.9, 12, 12},
        {-12.9, -12, -12},
        {2147483647.5, 2147483647, 2147483647},
        {2147483648.0, 2147483648LL, std::nullopt},
        {-2147483649.0, -2147483649LL, std::nullopt},
        {9223372036854775808.0, std::nullopt, std::nullopt},
        {-9223372036854775808.0, kMin64, std::nullopt},
        {std::nan(""), std::nullopt, std::nullopt},
        {INFINITY, std::nullopt, std::nullopt},
        {-INFINITY, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(checkedFromNumber<int64_t>(c.value), c.asInt64) << c.value;
        EXPECT_EQ(checkedFromNumber<int32_t>(c.value), c.asInt32) << c.value;
    }
    EXPECT_EQ(checkedFromNumber<size_t>(-1.0), std::nullopt);
}

} // namespace
