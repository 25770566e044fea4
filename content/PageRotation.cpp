/*
 * Turns a page's /Rotate into a matrix in stages: a climb through /Parent yields the raw number,
 * rounding makes it whole degrees, and the matrix builder reduces that to a single turn.
 */
#include "content/PageRotation.h"

#include "content/PdfValue.h"
#include "pdf/PDFXDictionary.h"

#include <cmath>
#include <unordered_set>

double findRotation(PDFXFile *file, PDFXObject *pageDictionary)
{
    std::unordered_set<const PDFXObject *> visited;
    PDFXObject *node = pageDictionary;
    while (node != nullptr && visited.insert(node).second) {
        // A /Rotate that is not a direct number does not end the climb, so an ancestor's number
        // can still be found.
        const PDFXObject *rotate = node->lookup("/Rotate");
        if (rotate != nullptr && rotate->type == PDFX_NUMBER)
            return rotate->getNumber();
        node = asDictionary(lookupResolved(file, node, "/Parent"));
    }
    return 0.0;
}

int32_t roundedRotation(PDFXFile *file, PDFXObject *pageDictionary)
{
    // Rounded to the nearest degree: truncating value + 0.5 toward zero would
    // turn -90 into -89.
    return truncateToInt(std::floor(findRotation(file, pageDictionary) + 0.5));
}

void rotationMatrix(int32_t rotation, double (&ctm)[6])
{
    // % keeps the sign of its left side, so -90 stays -90 until 360 is added and gives 270; 450
    // gives 90.
    const int32_t turn = (rotation % 360 + 360) % 360;
    double cosine = 0.0;
    double sine = 0.0;
    switch (turn) {
    case 0:
        cosine = 1.0;
        break;
    case 90:
        sine = 1.0;
        break;
    case 180:
        cosine = -1.0;
        break;
    case 270:
        sine = -1.0;
        break;
    default: {
        const double theta = turn * (4.0 * std::atan(1.0)) * (1.0 / 180.0);
        cosine = std::cos(theta);
        sine = std::sin(theta);
        break;
    }
    }
    // 0 rather than -0 for an upright or upside-down page, so that no angle
    // derived from it prints as "-0".
    const double negatedSine = sine == 0.0 ? 0.0 : -sine;
    // For 90 degrees this is [0 -1 1 0 0 0], which takes (1, 0) to (0, -1): a clockwise turn.
    ctm[0] = cosine;
    ctm[1] = negatedSine;
    ctm[2] = sine;
    ctm[3] = cosine;
    ctm[4] = 0.0;
    ctm[5] = 0.0;
}
