#include "content/ContentTokenizer.h"

bool isContentSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

bool isContentDelimiter(char c)
{
    switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
        return true;
    default:
        return false;
    }
}

namespace
{

// The end of the literal string that starts at start (its "("): after the
// ")" that balances it, or end when the content ends first.
const char *stringEnd(const char *start, const char *end)
{
    int64_t depth = 0;
    for (const char *p = start; p < end; ++p) {
        if (*p == '\\') {
            ++p;
        } else if (*p == '(') {
            ++depth;
        } else if (*p == ')') {
            if (--depth == 0)
                return p + 1;
        }
    }
    return end;
}

} // namespace

char *ContentTokenizer::next()
{
    const char *start = nullptr;
    size_t length = 0;
    if (!next(start, length))
        return nullptr;
    token.assign(start, length);
    return token.data();
}

bool ContentTokenizer::next(const char *&start, size_t &length)
{
    for (;;) {
        while (cursor < end && isContentSpace(*cursor))
            ++cursor;
        if (cursor >= end)
            return false;
        if (*cursor != '%')
            break;
        while (cursor < end && *cursor != '\r' && *cursor != '\n')
            ++cursor;
    }
    start = cursor;
    const char c = *cursor;
    if (c == '(') {
        cursor = stringEnd(cursor, end);
    } else if (c == '<' || c == '>') {
        if (cursor + 1 < end && cursor[1] == c) {
            cursor += 2;
        } else if (c == '<') {
            while (cursor < end && *cursor != '>')
                ++cursor;
            cursor += cursor < end ? 1 : 0;
        } else {
            ++cursor;
        }
    } else if (c == '[' || c == ']' || c == '{' || c == '}' || c == ')') {
        ++cursor;
    } else {
        // A name keeps its slash; a name or any other token runs to the next
        // white space or delimiter.
        ++cursor;
        while (cursor < end && !isContentSpace(*cursor) && !isContentDelimiter(*cursor))
            ++cursor;
    }
    length = static_cast<size_t>(cursor - start);
    return true;
}

void ContentTokenizer::skipInlineImageData()
{
    // The single white-space byte after ID belongs to the operator.
    if (cursor < end && isContentSpace(*cursor))
        ++cursor;
    for (const char *p = cursor; p + 1 < end; ++p) {
        if (p[0] != 'E' || p[1] != 'I')
            continue;
        const bool separatedBefore = p == cursor || isContentSpace(p[-1]);
        const bool separatedAfter = p + 2 >= end || isContentSpace(p[2]);
        if (separatedBefore && separatedAfter) {
            cursor = p;
            return;
        }
    }
    cursor = end;
}
