// Parsing of the batch command line: inpath [format [outpath]].
#pragma once

#include "app/BatchRequest.h"

#include <string>
#include <variant>
#include <vector>

// The first argument asked for the usage text.
struct UsageRequest {
};

struct PathParts {
    std::string directory; // up to and including the last "/", or empty
    std::string name;      // last component without its extension
    std::string extension; // from the last dot of the last component, dot included
};

// Splits a path into directory, file name and extension.
PathParts splitPath(const std::string &path);

// Upper-cases ASCII letters; used for comparisons only.
std::string toUpperAscii(std::string text);

// arguments are the process arguments after the program name (at least one).
std::variant<UsageRequest, BatchRequest> parseCommandLine(const std::vector<std::string> &arguments);
