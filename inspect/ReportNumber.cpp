#include "inspect/ReportNumber.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace
{

char *copyText(char *out, const char *text)
{
    const size_t length = std::strlen(text);
    std::memcpy(out, text, length); // NOLINT(bugprone-not-null-terminated-result): the caller ends the text
    return out + length;
}

// The "%g" text of a normal (not subnormal) value whose shortest round-trip
// form has at most six significant digits: the value then lies so close to
// those digits that rounding it to six gives the same digits, and only their
// placement remains to be chosen. Null for values that need the full
// conversion.
char *printShortNumber(char *out, double value)
{
    char buffer[maxNumberText];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const char *end = result.ptr;
    const char *p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[6];
    int count = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        if (count == 6)
            return nullptr;
        digits[count++] = *p;
    }
    if (p == end)
        return nullptr;
    // The exponent text ends at end: the buffer holds no terminating zero.
    const char *exponentText = p + 1;
    if (exponentText < end && *exponentText == '+')
        ++exponentText;
    int exponent = 0;
    if (std::from_chars(exponentText, end, exponent).ptr != end)
        return nullptr;
    if (exponent < -4 || exponent >= 6) {
        // Exponent form: the scientific text is already printf's.
        const size_t length = static_cast<size_t>(end - buffer);
        std::memcpy(out, buffer, length);
        return out + length;
    }
    if (negative)
        *out++ = '-';
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > exponent; --i)
            *out++ = '0';
        std::memcpy(out, digits, static_cast<size_t>(count));
        return out + count;
    }
    const int whole = exponent + 1;
    for (int i = 0; i < whole; ++i)
        *out++ = i < count ? digits[i] : '0';
    if (count > whole) {
        *out++ = '.';
        std::memcpy(out, digits + whole, static_cast<size_t>(count - whole));
        out += count - whole;
    }
    return out;
}

// The "%g" text of a value between 1e-4 and 1e6 that is, up to rounding
// noise far below the sixth digit, a decimal with at most six significant
// digits (0.5, 28.8, 0.025): the common case, found with a few
// multiplications instead of a full conversion. Null for other values.
char *printSimpleDecimal(char *out, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e6))
        return nullptr;
    // The fewest decimals that fit, so that no trailing zero is printed.
    double scale = 1.0;
    for (int decimals = 0; decimals <= 10; ++decimals, scale *= 10.0) {
        const double scaled = magnitude * scale;
        // Seven digits or more, now and with any further decimal.
        if (scaled >= 999999.5)
            return nullptr;
        const double whole = std::nearbyint(scaled);
        if (std::fabs(scaled - whole) > scaled * 1e-9)
            continue;
        auto digits = static_cast<int64_t>(whole);
        int shown = decimals;
        while (shown > 0 && digits % 10 == 0) {
            digits /= 10;
            --shown;
        }
        // digits holds the number without its decimal point; the last
        // decimals of them follow the point.
        char text[24];
        int length = 0;
        for (; digits > 0 || length <= shown; digits /= 10)
            text[length++] = static_cast<char>('0' + digits % 10);
        if (value < 0)
            *out++ = '-';
        for (int i = length - 1; i >= 0; --i) {
            *out++ = text[i];
            if (i == shown && shown > 0)
                *out++ = '.';
        }
        return out;
    }
    return nullptr;
}

} // namespace

char *printNumber(char *out, double value)
{
    // Whole numbers below a million (sizes, positions, counts: most numbers
    // of a report) print as integers; the general conversion is much slower.
    if (value > -1e6 && value < 1e6 && value == std::trunc(value)) {
        if (value == 0.0 && std::signbit(value))
            return copyText(out, "-0");
        return printInteger(out, static_cast<int32_t>(value));
    }
    // to_chars does not print a sign for a negative NaN, printf does.
    if (std::isnan(value))
        return copyText(out, std::signbit(value) ? "-nan" : "nan");
    if (char *end = printSimpleDecimal(out, value))
        return end;
    if (std::isnormal(value)) {
        if (char *end = printShortNumber(out, value))
            return end;
    }
    return std::to_chars(out, out + maxNumberText, value, std::chars_format::general, 6).ptr;
}

void appendNumber(std::string &out, double value)
{
    char buffer[maxNumberText];
    out.append(buffer, printNumber(buffer, value));
}

std::string formatNumber(double value)
{
    std::string text;
    appendNumber(text, value);
    return text;
}

char *printInteger(char *out, int32_t value)
{
    return std::to_chars(out, out + maxNumberText, value).ptr;
}

void appendInteger(std::string &out, int32_t value)
{
    char buffer[maxNumberText];
    out.append(buffer, printInteger(buffer, value));
}

std::string formatInteger(int32_t value)
{
    std::string text;
    appendInteger(text, value);
    return text;
}
