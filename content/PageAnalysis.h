// PageAnalysis: what one page's content draws, built once for whichever
// caller asks: the images alone for extraction and the window, the images,
// text runs and summarised vector art for the report, and the words when asked.
#pragma once

#include "content/xmlArt.h"
#include "content/xmlImageArray.h"
#include "content/xmlText.h"
#include "content/xmlWord.h"

#include <cstdint>

class PDFXFile;
class PDFXDictionary;

// The lists an analysis builds besides the images, as bits.
enum PageContentKind : uint8_t {
    PAGE_IMAGES = 0,
    PAGE_TEXTS = 1,
    PAGE_ARTS = 2,
    PAGE_WORDS = 4,
    PAGE_REPORT = PAGE_TEXTS | PAGE_ARTS,
    PAGE_EVERYTHING = PAGE_TEXTS | PAGE_ARTS | PAGE_WORDS,
};

struct PageAnalysis {
    // Each distinct image once, in the order first drawn.
    xmlImageArray images;
    xmlTextArray texts;
    // Only the arts that the colour-range summary keeps, in its order.
    xmlArtArray arts;
    xmlWordArray words;
};

// Runs the page's /Contents from the page's rotation (rounded to whole
// degrees; quarter turns exact) with its inherited resources, then the normal
// appearance of each visible annotation, building the images and the lists
// that kinds asks for. False, with nothing built, when the page has neither
// /Contents nor /Annots.
bool analysePage(PDFXFile *file, PDFXDictionary *page, uint8_t kinds, PageAnalysis &analysis);
