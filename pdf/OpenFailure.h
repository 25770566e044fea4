// OpenFailure: why opening a PDF file failed, so that a program can name the
// reason. The library itself reports nothing; callers choose what to show.
#pragma once

#include <cstdint>

enum class OpenFailure : uint8_t {
    none = 0,
    notFound,       // no such file, or it cannot be opened for reading
    notRegularFile, // a folder, FIFO, device or socket: refused without reading
    readError,      // the file could not be read to its end
    notPdf,         // no PDF header or nothing a PDF file holds
    syntaxError,    // the parser stopped at a syntax error
    stackLimit,     // the parser's stack limit was exceeded
};

// A short lower-case text for the reason ("not found", "not a regular file", ...).
const char *describeOpenFailure(OpenFailure failure);
