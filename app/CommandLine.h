// Parsing of the command line: options first, then inpath [format [outpath]].
#pragma once

#include "app/BatchRequest.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// The usage text was asked for: by a help keyword as the input path (shown in
// the usage window when a display is available) or by --help (printed, with
// the options).
struct UsageRequest {
    bool withOptions = false;
};

// --version.
struct VersionRequest {
};

// --open FILE: the window, opened on that file.
struct WindowRequest {
    std::string fileToOpen;
};

// A command line that cannot be understood; message says why.
struct CommandLineError {
    std::string message;
};

using ParsedCommandLine =
    std::variant<UsageRequest, VersionRequest, WindowRequest, CommandLineError, BatchRequest>;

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
// defaultJobs is the --jobs value when the option is not given.
ParsedCommandLine parseCommandLine(const std::vector<std::string> &arguments, int defaultJobs = 1);
