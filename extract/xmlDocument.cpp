#include "extract/xmlDocument.h"

#include "content/PdfValue.h"
#include "extract/xmlPage.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"

#include <cstring>
#include <memory>

xmlDocument::~xmlDocument()
{
    // The page handles release stream data that the file owns, so they go first.
    pages.clear(true);
}

int32_t xmlDocument::open(const char *path)
{
    return PDFXFile::open(path);
}

int32_t xmlDocument::getPageCount()
{
    if (pageCount == 0) {
        PDFXDictionary *root = asDictionary(getTrailerValue("/Root", true));
        PDFXDictionary *tree = asDictionary(lookupResolved(this, root, "/Pages"));
        if (root != nullptr && tree != nullptr)
            addPages(tree);
    }
    return pageCount;
}

pdfPage *xmlDocument::getPage(int32_t index)
{
    if (pageCount == 0)
        getPageCount();
    if (index < 0 || index >= pageCount)
        return nullptr;
    return pages.at(index);
}

void xmlDocument::addPages(PDFXDictionary *node)
{
    entered.clear();
    addPages(node, 0);
    entered.clear();
}

void xmlDocument::addPages(PDFXDictionary *node, int depth)
{
    if (node == nullptr || depth > maxTreeDepth || !entered.insert(node).second)
        return;
    // Only an array stored in the node itself lists children.
    PDFXObject *kidsValue = node->lookup("/Kids");
    PDFXArray *kids = asArray(kidsValue);
    if (kids == nullptr)
        return;
    const bool isLocked = encryption == PDFXENC_LOCKED;
    for (int32_t i = 0; i < kids->items.count(); ++i) {
        PDFXDictionary *kid = asDictionary(resolveValue(this, kids->items.at(i)));
        if (kid == nullptr)
            continue;
        PDFXObject *type = kid->lookup("/Type");
        const char *typeName = type != nullptr ? type->getName() : nullptr;
        if (typeName == nullptr)
            continue;
        if (std::strcmp(typeName, "/Pages") == 0) {
            addPages(kid, depth + 1);
        } else if (std::strcmp(typeName, "/Page") == 0) {
            // pages holds exactly pageCount handles, so the new one lands at index pageCount.
            pages.add(new pdfPage(std::make_unique<xmlPage>(this, kid, isLocked)));
            ++pageCount;
        }
    }
}
