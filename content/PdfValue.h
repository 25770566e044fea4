// Small readers for PDF values used throughout the page analysis: resolving
// indirect references through the open file and reading numbers, arrays and
// dictionaries without caring whether a value was given directly or by reference.
#pragma once

#include <cstdint>

class PDFXFile;
class PDFXObject;
class PDFXArray;
class PDFXDictionary;
class PDFXStream;

// The value itself, or for a reference the current definition of its object
// number (null when the file is null or has no such object).
PDFXObject *resolveValue(PDFXFile *file, PDFXObject *value);
// dictionary->lookup(key), resolved. Null for a null dictionary or missing key.
PDFXObject *lookupResolved(PDFXFile *file, const PDFXObject *dictionary, const char *key);

// The value as the given kind, or null when it is of another kind (no resolving).
PDFXArray *asArray(PDFXObject *value);
PDFXDictionary *asDictionary(PDFXObject *value);
PDFXStream *asStream(PDFXObject *value);
// A dictionary, or a stream's dictionary (both answer lookup the same way).
bool isDictionaryLike(const PDFXObject *value);

// Number of entries of an array, 0 for null.
int32_t arrayCount(const PDFXArray *array);
// Entry index of an array, resolved; null outside the array.
PDFXObject *arrayEntry(PDFXFile *file, const PDFXArray *array, int32_t index);
// True with the number when the (resolved) value is a number.
bool readNumber(PDFXFile *file, PDFXObject *value, double &number);
// Entry index of an array read as a number; fallback when absent or not a number.
double arrayNumber(PDFXFile *file, const PDFXArray *array, int32_t index, double fallback);

// Truncates toward zero into the 32-bit range; NaN gives 0 and values beyond
// the range give its ends, so a number from a file never overflows an int.
int32_t truncateToInt(double value);
