// BatchRequest: a parsed batch command line.
#pragma once

#include "app/OutputFormat.h"

#include <optional>
#include <string>

struct BatchRequest {
    // Directory part of the input path with its trailing "/", or empty (the current folder).
    std::string inputFolder;
    // inputFolder plus the given file name (which may hold wildcards) or "*.pdf".
    std::string searchPattern;
    const OutputFormat *format = nullptr;
    std::optional<std::string> outputFolder;
    std::optional<std::string> outputBaseName;
};
