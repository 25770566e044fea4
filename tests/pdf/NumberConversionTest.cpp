/*
 * Checks conversions from double to 32-bit integers that truncate toward zero, saturate far out of
 * range and turn NaN into 0.
 */
#include "pdf/NumberConversion.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

TEST(NumberConversion, TruncatesAndSaturatesToInt32)
{
    EXPECT_EQ(truncateToInt32(12.9), 12);
    EXPECT_EQ(truncateToInt32(-12.9), -12);
    EXPECT_EQ(truncateToInt32(1e12), INT32_MAX);
    EXPECT_EQ(truncateToInt32(-1e12), INT32_MIN);
    EXPECT_EQ(truncateToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(NumberConversion, Low32BitsOfPermissionWordsWrittenEitherWay)
{
    EXPECT_EQ(truncateToLow32Bits(-4), 0xFFFFFFFCu);
    // 4294967292 is 2^32 - 4, the unsigned spelling of the bit pattern of -4, so both must give
    // the same word.
    EXPECT_EQ(truncateToLow32Bits(4294967292.0), 0xFFFFFFFCu);
    EXPECT_EQ(truncateToLow32Bits(-3904.7), static_cast<uint32_t>(-3904));
    EXPECT_EQ(truncateToLow32Bits(std::numeric_limits<double>::quiet_NaN()), 0u);
    EXPECT_EQ(truncateToLow32Bits(1e300), static_cast<uint32_t>(INT32_MAX));
}

} // namespace
