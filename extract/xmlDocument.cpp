/*
 * Builds the page handles of an open PDF on first demand. getPageCount goes from the trailer's
 * /Root to /Pages, and addPages wraps each page dictionary found in an owned pdfPage. getPage and
 * getImageTotal trigger that walk themselves, so after open they can be called in either order.
 */
#include "extract/xmlDocument.h"

#include "content/PageTree.h"
#include "content/PdfValue.h"
#include "extract/pdfPage.h"
#include "extract/xmlPage.h"
#include "pdf/PDFXDictionary.h"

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
    // A count of 0 also stands for not walked yet, so a document without pages is searched again
    // at each call.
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
    const bool isLocked = encryption == PDFXENC_LOCKED;
    for (PDFXDictionary *page : findPages(this, node)) {
        // pages holds exactly pageCount handles, so the new one lands at index pageCount.
        pages.add(new pdfPage(std::make_unique<xmlPage>(this, page, isLocked)));
        ++pageCount;
    }
}

int64_t xmlDocument::getImageTotal(const std::function<void()> &afterPage)
{
    int64_t total = 0;
    const int32_t count = getPageCount();
    for (int32_t p = 0; p < count; ++p) {
        const int32_t images = pages.at(p)->getImageCount();
        // A locked page answers -1, which must not lower the sum.
        if (images > 0)
            total += images;
        if (afterPage)
            afterPage();
    }
    return total;
}
