// Locale-independent conversion of number text, so that numbers read from
// content streams and calculator programs do not change with the user's locale.
#pragma once

// The leading numeric prefix of text (after spaces, with an optional sign) as a
// double; 0 when text is null or starts with no number.
double textToDouble(const char *text);

// Like textToDouble, but reports whether a number was found at all.
bool scanDouble(const char *text, double &value);

// The leading integer prefix of text, 0 when there is none; clamped to 32 bits.
int textToInt(const char *text);
