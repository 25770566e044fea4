// Wildcard matching of file names: "*" matches any run of characters, "?" any
// one character, and letters match regardless of case.
#pragma once

#include <string_view>

bool matchesFileNamePattern(std::string_view pattern, std::string_view name);
