#include "content/ContentTokenizer.h"

namespace
{

bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

char *ContentTokenizer::next()
{
    while (cursor < end && isSeparator(*cursor))
        ++cursor;
    if (cursor >= end || *cursor == '\0')
        return nullptr;
    char *token = cursor;
    while (cursor < end && *cursor != '\0' && !isSeparator(*cursor))
        ++cursor;
    // Terminate the token; the byte at end is the buffer's own zero. The next
    // search starts after the terminator.
    *cursor = '\0';
    ++cursor;
    return token;
}

void ContentTokenizer::skipInlineImageData()
{
    // The single separator after ID was already consumed with the ID token.
    for (char *p = cursor; p + 1 < end; ++p) {
        if (p[0] != 'E' || p[1] != 'I')
            continue;
        const bool separatedBefore = p == cursor || isSeparator(p[-1]) || p[-1] == '\0';
        const bool separatedAfter = p + 2 >= end || isSeparator(p[2]) || p[2] == '\0';
        if (separatedBefore && separatedAfter) {
            cursor = p;
            return;
        }
    }
    cursor = end;
}
