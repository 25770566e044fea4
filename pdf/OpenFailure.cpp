/*
 * Maps each failure code to a fixed string literal, so callers have nothing to free.
 */
#include "pdf/OpenFailure.h"

const char *describeOpenFailure(OpenFailure failure)
{
    switch (failure) {
    case OpenFailure::none:
        return "no error";
    case OpenFailure::notFound:
        return "not found";
    case OpenFailure::notRegularFile:
        return "not a regular file";
    case OpenFailure::readError:
        return "read error";
    case OpenFailure::notPdf:
        return "not a PDF file";
    case OpenFailure::syntaxError:
        return "syntax error";
    case OpenFailure::stackLimit:
        return "parser stack limit exceeded";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "unknown error";
}
