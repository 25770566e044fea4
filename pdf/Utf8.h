// UTF-8 to code points and back, strictly: no overlong forms, no surrogates,
// nothing above U+10FFFF.
#pragma once

#include <string>
#include <vector>

// False (points unspecified) when text is not well-formed UTF-8.
bool decodeUtf8(const std::string &text, std::vector<char32_t> &points);
void appendUtf8(char32_t point, std::string &out);
