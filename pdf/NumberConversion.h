// Conversion of numbers read from a file to the integers that index and size.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// The number truncated toward zero and held inside 32 bits: NaN becomes 0 and
// out-of-range values the nearest limit.
inline int32_t truncateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The number truncated toward zero and held inside 64 bits: NaN becomes 0
// and out-of-range values the nearest limit. For positions and lengths.
inline int64_t truncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// The low 32 bits of the number truncated toward zero: a permission word
// written unsigned (4294967292) gives the same bits as its signed form (-4).
// NaN and numbers beyond 64 bits fall back to the saturating conversion.
inline uint32_t truncateToLow32Bits(double value)
{
    if (std::isfinite(value) && std::fabs(value) < 9.2e18)
        return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
    return static_cast<uint32_t>(truncateToInt32(value));
}
