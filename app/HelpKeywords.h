// HelpKeywords: the first arguments that ask for the usage text.
#pragma once

#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 4> HelpKeywords = {"/?", "/H", "/HELP", "HELP"};

// Whether upperArgument (already in upper case) is one of the help keywords.
bool isHelpKeyword(std::string_view upperArgument);
