// PageWriter: one page element of the report.
#pragma once

#include <cstdint>

class InspectWriter;
class PDFXFile;
class PDFXDictionary;

// <page number [width height] [filter] hasps>content</page>; the content
// (writePageContent) only when the document is not locked.
void writePage(InspectWriter &writer, PDFXFile &file, PDFXDictionary &page, int32_t pageNumber, bool locked);

// The page's inherited /Rotate rounded to whole degrees (halves upward), 0
// when no node has a numeric /Rotate.
int32_t pageRotation(PDFXFile &file, PDFXDictionary &page);
