// StringToken: the bytes that a literal "( ... )" or hexadecimal "< ... >"
// string token of content text stands for.
#pragma once

#include <string>

// Escapes of a literal string are resolved (\n, \ddd, a backslash before a
// line end, ...); white space in a hexadecimal string is skipped and a last
// odd digit counts as followed by 0. Any other token gives no bytes.
std::string stringTokenBytes(const char *token);
