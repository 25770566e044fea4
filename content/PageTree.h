// PageTree: the pages of a document, found by walking its page tree from the
// catalog. Extraction, the window and the report all number pages by this walk.
#pragma once

#include <vector>

class PDFXFile;
class PDFXDictionary;

// Page tree nodes nested deeper than this are not entered.
constexpr int maxPageTreeDepth = 256;

// The /Page dictionaries below the catalog's /Pages node, depth first, left
// to right; empty when the trailer has no /Root dictionary or the catalog no
// /Pages dictionary. Only a /Kids array stored in a node itself lists
// children; kids that are no dictionary, or whose /Type is no name, are
// skipped, and so is any /Type other than /Pages and /Page. Each /Pages node
// is entered once: a kid that leads back to a node already entered (a loop,
// or a subtree listed twice) is skipped. A /Page kid listed twice counts twice.
std::vector<PDFXDictionary *> findPages(PDFXFile *file);

// The same below one /Pages node.
std::vector<PDFXDictionary *> findPages(PDFXFile *file, PDFXDictionary *node);
