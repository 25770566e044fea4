// ReportNumber: numbers of the report in the "C" locale whatever locale the
// host program has set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Room that printNumber and printInteger may need.
constexpr size_t maxNumberText = 32;

// value as printf's "%g" gives it in the "C" locale: six significant digits,
// trailing zeros dropped, exponent form for very large or small values
// (612, 1.4, 0.5, 1e+06). printNumber writes it at out (which has room for
// maxNumberText characters, no terminating zero) and returns its end.
char *printNumber(char *out, double value);
std::string formatNumber(double value);
void appendNumber(std::string &out, double value);
// value as a decimal integer, like "%d".
char *printInteger(char *out, int32_t value);
std::string formatInteger(int32_t value);
void appendInteger(std::string &out, int32_t value);
