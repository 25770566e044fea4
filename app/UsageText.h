// The usage text: 26 lines that explain the command line, and the lines on
// the options that --help prints after it.
#pragma once

#include <array>
#include <string_view>

extern const std::array<std::string_view, 26> usageLines;

extern const std::array<std::string_view, 19> optionLines;
