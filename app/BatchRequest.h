// BatchRequest: a parsed batch command line.
#pragma once

#include "app/writers/OutputFormat.h"

#include <cstdint>
#include <optional>
#include <string>

// Pages FIRST to LAST, counted from 1; last is clipped to the document.
struct PageRange {
    int32_t first = 1;
    int32_t last = INT32_MAX;
};

struct BatchRequest {
    // Directory part of the input path with its trailing "/", or empty (the current folder).
    std::string inputFolder;
    // inputFolder plus the given file name (which may hold wildcards) or "*.pdf".
    std::string searchPattern;
    // The input path as the user gave it, for messages.
    std::string inputArgument;
    const OutputFormat *format = nullptr;
    // The format argument when it named no row (BMP32 is used instead).
    std::optional<std::string> unknownFormat;
    std::optional<std::string> outputFolder;
    std::optional<std::string> outputBaseName;

    // Images converted and written at once; at least 1.
    int jobs = 1;
    // Tried on encrypted documents; empty is the empty user password.
    std::string password;
    // Print a table of the images instead of writing them.
    bool list = false;
    std::optional<PageRange> pages;
    // Nothing on the standard streams but what was asked for; the exit status stays.
    bool quiet = false;
};
