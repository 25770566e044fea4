/*
 * Matrix arithmetic in place and a checked reader, both writing into the caller's six doubles.
 */
#include "content/Matrix.h"

#include "content/PdfValue.h"
#include "pdf/PDFXArray.h"

#include <cmath>
#include <cstdint>

void concatMatrix(double *ctm, const double *m)
{
    // ctm is both input and output, so its old values are saved first: ctm[0] is overwritten
    // before ctm[2] needs a.
    const double a = ctm[0];
    const double b = ctm[1];
    const double c = ctm[2];
    const double d = ctm[3];
    const double e = ctm[4];
    const double f = ctm[5];
    ctm[0] = m[0] * a + m[1] * c;
    ctm[1] = m[0] * b + m[1] * d;
    ctm[2] = m[2] * a + m[3] * c;
    ctm[3] = m[2] * b + m[3] * d;
    ctm[4] = m[4] * a + m[5] * c + e;
    ctm[5] = m[4] * b + m[5] * d + f;
}

bool readMatrix(PDFXFile *file, PDFXObject *value, double *matrix)
{
    const PDFXArray *entries = asArray(resolveValue(file, value));
    if (arrayCount(entries) != 6)
        return false;
    for (int32_t i = 0; i < 6; ++i) {
        // One infinite or NaN entry would spread through later products.
        if (!readNumber(file, entries->items.at(i), matrix[i]) || !std::isfinite(matrix[i]))
            return false;
    }
    return true;
}
