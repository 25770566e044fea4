// ParseContext: what the parser works on while it reads one file.
#pragma once

#include <istream>

class PDFLexer;
class PDFXFile;
class PDFXDictionary;

struct ParseContext {
    PDFLexer *scanner = nullptr;
    PDFXFile *file = nullptr;
    // The most recently completed dictionary, for the /Length of the next stream.
    PDFXDictionary *lastDictionary = nullptr;
    // The input every stream's data will later be read from.
    std::istream *input = nullptr;
};

// Parses the whole input into context.file: 0 success, 1 syntax error,
// 2 parser stack limit exceeded. Declared here, defined by the grammar.
int parse(ParseContext &context);
