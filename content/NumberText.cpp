#include "content/NumberText.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace
{

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool parsePrefix(const char *text, double &value)
{
    if (text == nullptr)
        return false;
    while (isSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    // from_chars takes no sign of its own here, so "+-1" is no number.
    if (*text == '+' || *text == '-')
        return false;
    const char *end = text + std::strlen(text);
    double parsed = 0.0;
    const auto result = std::from_chars(text, end, parsed, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return false;
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small to hold: the nearest value a double can hold.
        // The sign is already taken, so a minus inside the number is the exponent's.
        const bool tiny = std::memchr(text, '-', static_cast<size_t>(result.ptr - text)) != nullptr;
        parsed = tiny ? 0.0 : std::numeric_limits<double>::max();
    }
    value = negative ? -parsed : parsed;
    return true;
}

} // namespace

double textToDouble(const char *text)
{
    double value = 0.0;
    return parsePrefix(text, value) ? value : 0.0;
}

bool scanDouble(const char *text, double &value)
{
    return parsePrefix(text, value);
}

int textToInt(const char *text)
{
    if (text == nullptr)
        return 0;
    while (isSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    long long value = 0;
    while (*text >= '0' && *text <= '9') {
        if (value < 4294967296LL)
            value = value * 10 + (*text - '0');
        ++text;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
