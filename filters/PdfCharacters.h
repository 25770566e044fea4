// The white-space characters of PDF: NUL, tab, line feed, form feed, carriage
// return and space.
#pragma once

inline bool isPdfWhiteSpace(unsigned char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
