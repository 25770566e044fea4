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
