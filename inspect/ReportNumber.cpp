#include "inspect/ReportNumber.h"

#include <charconv>
#include <cmath>

namespace
{

// The "%g" text of a normal (not subnormal) value whose shortest round-trip
// form has at most six significant digits: the value then lies so close to
// those digits that rounding it to six gives the same digits, and only their
// placement remains to be chosen. False for values that need the full
// conversion.
bool appendShortNumber(std::string &out, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    char *end = result.ptr;
    char *p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[24];
    int count = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        if (count == 6)
            return false;
        digits[count++] = *p;
    }
    if (p == end)
        return false;
    // The exponent text ends at end: the buffer holds no terminating zero.
    const char *exponentText = p + 1;
    if (exponentText < end && *exponentText == '+')
        ++exponentText;
    int exponent = 0;
    if (std::from_chars(exponentText, end, exponent).ptr != end)
        return false;
    if (exponent < -4 || exponent >= 6) {
        // Exponent form: the scientific text is already printf's.
        out.append(buffer, end);
        return true;
    }
    if (negative)
        out += '-';
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out.append(digits, static_cast<size_t>(count));
        return true;
    }
    const int whole = exponent + 1;
    if (count <= whole) {
        out.append(digits, static_cast<size_t>(count));
        out.append(static_cast<size_t>(whole - count), '0');
        return true;
    }
    out.append(digits, static_cast<size_t>(whole));
    out += '.';
    out.append(digits + whole, static_cast<size_t>(count - whole));
    return true;
}

} // namespace

void appendNumber(std::string &out, double value)
{
    // Whole numbers below a million (sizes, positions, counts: most numbers
    // of a report) print as integers; the general conversion is much slower.
    if (value > -1e6 && value < 1e6 && value == std::trunc(value)) {
        if (value == 0.0 && std::signbit(value))
            out += "-0";
        else
            appendInteger(out, static_cast<int32_t>(value));
        return;
    }
    // to_chars does not print a sign for a negative NaN, printf does.
    if (std::isnan(value)) {
        out += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    if (std::isnormal(value) && appendShortNumber(out, value))
        return;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

std::string formatNumber(double value)
{
    std::string text;
    appendNumber(text, value);
    return text;
}

void appendInteger(std::string &out, int32_t value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string formatInteger(int32_t value)
{
    std::string text;
    appendInteger(text, value);
    return text;
}
