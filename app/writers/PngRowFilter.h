// PngRowFilter: the five PNG row filters and the choice between them.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PngFilter : uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// How rows are filtered: one filter for every row, or per row the filter
// whose output has the smallest sum of absolute byte values (the usual
// heuristic, tried over all five).
enum class PngFilterChoice { None, Sub, Up, Average, Paeth, Adaptive };

// Filters row (size bytes, pixels of bytesPerPixel bytes, at least 1) against
// previous (the unfiltered row above, or null for the first row) into out,
// which receives the filter-type byte followed by size bytes.
void filterPngRow(PngFilter filter, const uint8_t *row, const uint8_t *previous, size_t size,
                  size_t bytesPerPixel, uint8_t *out);

// The adaptive choice for row: the filter whose output has the smallest sum
// of byte values read as signed, the first in type order on a tie.
PngFilter choosePngFilter(const uint8_t *row, const uint8_t *previous, size_t size, size_t bytesPerPixel);

// Filters row as choice says; out receives 1 + size bytes.
void filterPngRow(PngFilterChoice choice, const uint8_t *row, const uint8_t *previous, size_t size,
                  size_t bytesPerPixel, uint8_t *out);

// Filters count rows of size bytes in place, as choice says. The rows lie
// 1 + size bytes apart from rows + 1 on; the byte before each receives its
// filter type and the row's bytes their filtered values, so that rows then
// holds the filtered rows one after the other. above: the unfiltered row
// above the first, or null.
void filterPngRows(PngFilterChoice choice, uint8_t *rows, size_t count, const uint8_t *above, size_t size,
                   size_t bytesPerPixel);
