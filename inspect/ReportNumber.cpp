#include "inspect/ReportNumber.h"

#include <charconv>
#include <cmath>

std::string formatNumber(double value)
{
    // to_chars does not print a sign for a negative NaN, printf does.
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::string formatInteger(int32_t value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
