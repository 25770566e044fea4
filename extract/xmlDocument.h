// xmlDocument: an open PDF file plus the list of its pages, found by walking
// the page tree from the catalog once (findPages), on first demand.
#pragma once

#include "extract/pdfPage.h"
#include "filters/FilterDecoder.h"
#include "pdf/Array.h"
#include "pdf/PDFXFile.h"

#include <cstdint>
#include <functional>

class PDFXDictionary;

class xmlDocument : public PDFXFile
{
  public:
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
    // Analyses every page that is not analysed yet and keeps each analysis
    // until the page is released; afterPage (may be empty) runs after each
    // page. The sum of the pages' image counts; locked pages count none.
    int64_t getImageTotal(const std::function<void()> &afterPage);

    // Owns its page handles, indexed from 0 in page order.
    Array<pdfPage *> pages;
    // 0 until pages have been found.
    int32_t pageCount = 0;
};
