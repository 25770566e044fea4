// PageContentWriter: what a page's content draws, as report elements.
#pragma once

class InspectWriter;
class PDFXFile;
class PDFXDictionary;

// Analyses the page (images, text runs and vector art; no words) and writes
// the text runs, the arts kept by the colour-range summary and the images, in
// that order. A page without /Contents writes nothing.
void writePageContent(InspectWriter &writer, PDFXFile &file, PDFXDictionary &page);
