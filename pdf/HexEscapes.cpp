#include "pdf/HexEscapes.h"

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int hexByte(const char *&cursor)
{
    const int high = hexDigitValue(*cursor);
    if (high < 0)
        return 0;
    ++cursor;
    const int low = hexDigitValue(*cursor);
    if (low < 0)
        return 16 * high;
    ++cursor;
    return 16 * high + low;
}

void decodeName(const char *source, char *destination)
{
    while (*source != '\0') {
        if (*source == '#') {
            ++source;
            *destination++ = static_cast<char>(hexByte(source));
        } else {
            *destination++ = *source++;
        }
    }
    *destination = '\0';
}
