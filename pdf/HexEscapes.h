// Hex digits and the #xx escapes of names, shared by the reader and the content interpreter.
#pragma once

// The value of a hex digit (either case), or -1.
int hexDigitValue(char c);

// Reads one or two hex digits at cursor; 0 with the cursor unmoved when the
// first is not a hex digit.
int hexByte(const char *&cursor);

// Copies NUL-terminated text, replacing each "#xx" by the byte it gives.
// destination may equal source.
void decodeName(const char *source, char *destination);
