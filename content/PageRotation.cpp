#include "content/PageRotation.h"

#include "content/PdfValue.h"
#include "pdf/PDFXDictionary.h"

#include <unordered_set>

double findRotation(PDFXFile *file, PDFXObject *pageDictionary)
{
    std::unordered_set<const PDFXObject *> visited;
    PDFXObject *node = pageDictionary;
    while (node != nullptr && visited.insert(node).second) {
        const PDFXObject *rotate = node->lookup("/Rotate");
        if (rotate != nullptr && rotate->type == PDFX_NUMBER)
            return rotate->getNumber();
        node = asDictionary(lookupResolved(file, node, "/Parent"));
    }
    return 0.0;
}
