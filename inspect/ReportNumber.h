// ReportNumber: numbers of the report in the "C" locale whatever locale the
// host program has set.
#pragma once

#include <cstdint>
#include <string>

// value as printf's "%g" gives it in the "C" locale: six significant digits,
// trailing zeros dropped, exponent form for very large or small values
// (612, 1.4, 0.5, 1e+06).
std::string formatNumber(double value);
void appendNumber(std::string &out, double value);
// value as a decimal integer, like "%d".
std::string formatInteger(int32_t value);
void appendInteger(std::string &out, int32_t value);
