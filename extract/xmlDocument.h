// xmlDocument: an open PDF file plus the list of its pages, found by walking
// the page tree from the catalog once, on first demand.
#pragma once

#include "extract/pdfPage.h"
#include "filters/FilterDecoder.h"
#include "pdf/Array.h"
#include "pdf/PDFXFile.h"

#include <cstdint>
#include <unordered_set>

class PDFXDictionary;

class xmlDocument : public PDFXFile
{
  public:
    // Page tree nodes nested deeper than this are not entered.
    static constexpr int maxTreeDepth = 256;

    // Streams decode through the standard filters.
    xmlDocument() { decoder = &FilterDecoder::standard(); }
    ~xmlDocument() override;

    // PDFXFile::open, result unchanged: 0 success; 1 cannot open or syntax
    // error; 2 parser stack limit exceeded.
    int32_t open(const char *path);
    // Walks the page tree while no page has been found yet.
    int32_t getPageCount();
    // Null when index is outside 0 .. pageCount - 1.
    pdfPage *getPage(int32_t index);
    // Appends the pages below node, depth first, left to right.
    void addPages(PDFXDictionary *node);

    // Owns its page handles, indexed from 0 in page order.
    Array<pdfPage *> pages;
    // 0 until pages have been found.
    int32_t pageCount = 0;

  private:
    void addPages(PDFXDictionary *node, int depth);

    // /Pages nodes entered during the current walk. A page tree is a tree, so
    // a node met a second time is either a loop or a shared subtree that
    // would multiply the page list; both are skipped.
    std::unordered_set<const PDFXObject *> entered;
};
