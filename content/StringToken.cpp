/*
 * Turns one string token into its raw bytes, choosing hexadecimal or literal decoding by the first
 * character. The result can hold zero bytes, so its length has to come from the std::string.
 */
#include "content/StringToken.h"

#include "pdf/HexEscapes.h"

#include <cstring>

std::string stringTokenBytes(const char *token)
{
    std::string bytes;
    // A dictionary opening "<<" fails this test and the one for "(", so it yields empty.
    if (token[0] == '<' && token[1] != '<') {
        int high = -1;
        for (const char *p = token + 1; *p != '\0' && *p != '>'; ++p) {
            const int digit = hexDigitValue(*p);
            if (digit < 0)
                continue;
            if (high < 0) {
                high = digit;
            } else {
                bytes += static_cast<char>(high * 16 + digit);
                high = -1;
            }
        }
        // A digit left without a partner becomes the high half: "<4A5>" gives 0x4A, 0x50.
        if (high >= 0)
            bytes += static_cast<char>(high * 16);
        return bytes;
    }
    if (token[0] != '(')
        return bytes;
    const size_t length = std::strlen(token);
    // Only the outer parentheses go; nested ones are copied. An unclosed token is read to its end.
    const size_t last = length >= 2 && token[length - 1] == ')' ? length - 1 : length;
    for (size_t i = 1; i < last; ++i) {
        if (token[i] != '\\' || i + 1 >= last) {
            bytes += token[i];
            continue;
        }
        const char c = token[++i];
        switch (c) {
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'b':
            bytes += '\b';
            break;
        case 'f':
            bytes += '\f';
            break;
        // An escaped line end adds nothing, and CR LF counts as one.
        case '\r':
            if (i + 1 < last && token[i + 1] == '\n')
                ++i;
            break;
        case '\n':
            break;
        default:
            if (c >= '0' && c <= '7') {
                int value = c - '0';
                // At most three octal digits are taken: \1234 gives byte 83, then '4'.
                for (int k = 0; k < 2 && i + 1 < last && token[i + 1] >= '0' && token[i + 1] <= '7'; ++k)
                    value = value * 8 + (token[++i] - '0');
                // Values above 255 keep their low eight bits, so \777 gives 255.
                bytes += static_cast<char>(value & 0xff);
            } else {
                bytes += c;
            }
        }
    }
    return bytes;
}
