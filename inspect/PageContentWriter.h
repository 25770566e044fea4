// PageContentWriter: what a page's content draws, as report elements.
#pragma once

#include <cstdint>

class InspectWriter;
class PDFXFile;
class PDFXDictionary;

// Runs the page's /Contents through the content interpreter (no word list),
// starting from the page's rotation (degrees), and writes the text runs, the
// arts kept by the colour-range summary and the images, in that order. A page
// without /Contents writes nothing.
void writePageContent(InspectWriter &writer, PDFXFile &file, PDFXDictionary &page, int32_t rotation);
