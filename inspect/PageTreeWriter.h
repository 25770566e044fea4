// PageTreeWriter: the page elements of a page tree, in tree order.
#pragma once

#include <cstdint>

class InspectWriter;
class PDFXFile;
class PDFXDictionary;

// Walks the /Kids array held in node depth first: /Pages kids are walked in
// turn, /Page kids written with writePage. pageNumber is the number of the next
// page and grows by one per page. Each /Pages node is walked once: a kid that
// leads back to a node already walked (a loop, or a subtree listed twice) is
// skipped, and so is a tree nested deeper than maxPageTreeDepth. A /Page kid
// listed twice is written twice.
void writePageTree(InspectWriter &writer, PDFXFile &file, PDFXDictionary &node, int32_t &pageNumber,
                   bool locked);

constexpr int maxPageTreeDepth = 256;
