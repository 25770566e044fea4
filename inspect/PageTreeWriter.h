// PageTreeWriter: the page elements of a page tree, in tree order.
#pragma once

#include <cstdint>

class InspectWriter;
class PDFXFile;
class PDFXDictionary;

// Writes the pages below node (findPages: depth first, each /Pages node
// once) with writePage. pageNumber is the number of the next page and grows
// by one per page.
void writePageTree(InspectWriter &writer, PDFXFile &file, PDFXDictionary &node, int32_t &pageNumber,
                   bool locked);
