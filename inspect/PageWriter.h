// PageWriter: one page element of the report.
#pragma once

#include <cstdint>

class InspectWriter;
class PDFXFile;
class PDFXDictionary;

// <page number [width height] [filter] hasps>content</page>; the content
// (writePageContent) only when the document is not locked.
void writePage(InspectWriter &writer, PDFXFile &file, PDFXDictionary &page, int32_t pageNumber, bool locked);
