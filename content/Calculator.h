// The PostScript calculator (function type 4): runs a program's body on a
// Stack and reads the outputs back.
#pragma once

#include <cstdint>

class PDFXFile;
class PDFXStream;
class Stack;

// Evaluates the calculator function in stream on inputCount inputs (missing
// inputs read as 0). Writes at most outputRoom outputs; returns the number
// written, 0 on any error.
int evaluateCalculator(PDFXFile *file, PDFXStream *stream, const double *inputs, int inputCount,
                       double *outputs, int outputRoom);

// Runs a program text (the text between the outer braces, with spaces around
// every brace) on the stack. Throws CalculatorError on any error.
void runCalculatorProgram(const char *begin, const char *end, Stack &stack);

// Copies the program with a space before and after every brace and finds the
// body between the first "{" and its matching "}". False when there is none.
bool extractCalculatorBody(const unsigned char *data, int32_t length, char *&copy, const char *&bodyBegin,
                           const char *&bodyEnd);
