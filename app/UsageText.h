// The usage text: 26 lines that explain the command line.
#pragma once

#include <array>
#include <string_view>

extern const std::array<std::string_view, 26> usageLines;
