/*
 * Null passes through these readers as null or as a fallback, so calls can be nested and the
 * outcome tested once. asDictionary around lookupResolved, for example, covers a missing key and a
 * value of the wrong kind in one test.
 */
#include "content/PdfValue.h"

#include "pdf/NumberConversion.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXObject.h"
#include "pdf/PDFXStream.h"

#include <cmath>
#include <limits>

PDFXObject *resolveValue(PDFXFile *file, PDFXObject *value)
{
    if (value == nullptr || value->type != PDFX_REFERENCE)
        return value;
    // Direct values have already been returned, so a null file matters only for references.
    if (file == nullptr)
        return nullptr;
    return file->getObject(value->number);
}

PDFXObject *lookupResolved(PDFXFile *file, const PDFXObject *dictionary, const char *key)
{
    if (dictionary == nullptr)
        return nullptr;
    return resolveValue(file, dictionary->lookup(key));
}

PDFXArray *asArray(PDFXObject *value)
{
    // static_cast makes no check at run time, so the type tag has to be tested first.
    return value != nullptr && value->type == PDFX_ARRAY ? static_cast<PDFXArray *>(value) : nullptr;
}

PDFXDictionary *asDictionary(PDFXObject *value)
{
    return value != nullptr && value->type == PDFX_DICTIONARY ? static_cast<PDFXDictionary *>(value)
                                                              : nullptr;
}

PDFXStream *asStream(PDFXObject *value)
{
    return value != nullptr && value->type == PDFX_STREAM ? static_cast<PDFXStream *>(value) : nullptr;
}

// asDictionary refuses a stream, so code that accepts either kind, such as textState::setFont,
// tests with this instead.
bool isDictionaryLike(const PDFXObject *value)
{
    return value != nullptr && (value->type == PDFX_DICTIONARY || value->type == PDFX_STREAM);
}

int32_t arrayCount(const PDFXArray *array)
{
    return array != nullptr ? array->items.count() : 0;
}

PDFXObject *arrayEntry(PDFXFile *file, const PDFXArray *array, int32_t index)
{
    if (array == nullptr)
        return nullptr;
    return resolveValue(file, array->items.at(index));
}

bool readNumber(PDFXFile *file, PDFXObject *value, double &number)
{
    const PDFXObject *resolved = resolveValue(file, value);
    if (resolved == nullptr || resolved->type != PDFX_NUMBER)
        return false;
    // Written on success alone, so the caller's variable keeps its value when the read fails.
    number = resolved->getNumber();
    return true;
}

double arrayNumber(PDFXFile *file, const PDFXArray *array, int32_t index, double fallback)
{
    double number = 0.0;
    // A null array also gives the fallback, so a caller can pass the result of asArray without
    // testing it.
    if (array == nullptr || !readNumber(file, array->items.at(index), number))
        return fallback;
    return number;
}

int32_t truncateToInt(double value)
{
    return truncateToInt32(value);
}
