// ParseContext: what the parser works on while it reads one file.
#pragma once

#include "pdf/TokenValue.h"

#include <istream>

class PDFLexer;
class PDFXFile;
class PDFXDictionary;
class PDFXObject;

struct ParseContext {
    PDFLexer *scanner = nullptr;
    PDFXFile *file = nullptr;
    // The most recently completed dictionary, for the /Length of the next stream.
    PDFXDictionary *lastDictionary = nullptr;
    // The input every stream's data will later be read from.
    std::istream *input = nullptr;
    // Set to parse one value (an object of an object stream) instead of a
    // file; file may then be null. The value is handed over in value.
    bool singleValue = false;
    PDFXObject *value = nullptr;
    // The last token the parser took from the scanner and its value (texts
    // not to be used): after a value, the lookahead it may have read.
    int lastToken = 0;
    TokenValue lastValue;
};

// Parses the whole input into context.file (or one value into context.value):
// 0 success, 1 syntax error, 2 parser stack limit exceeded. Declared here,
// defined by the grammar.
int parse(ParseContext &context);
