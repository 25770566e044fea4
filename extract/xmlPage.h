// xmlPage: one page of a document: its page dictionary, the handles made from
// the last analysis of its content (images, and the texts, vector art and
// words when asked for), and whether that analysis is current. The analysis
// runs on the first question about images, is kept until release, and can be
// dropped then to free memory.
#pragma once

#include "extract/pdfArt.h"
#include "extract/pdfImage.h"
#include "extract/pdfText.h"
#include "extract/pdfWord.h"
#include "pdf/Array.h"

#include <cstdint>

class PDFXDictionary;
class xmlDocument;

class xmlPage
{
  public:
    // locked: the document is encrypted and cannot be decrypted.
    xmlPage(xmlDocument *owner, PDFXDictionary *dictionary, bool isLocked);
    xmlPage(const xmlPage &) = delete;
    xmlPage &operator=(const xmlPage &) = delete;
    ~xmlPage();

    // -1 when locked; otherwise analyses when needed and counts the images.
    int32_t getImageCount();
    // Null when locked or index is out of range; analyses when needed.
    pdfImage *getImage(int32_t index);
    // Drops the analysis: destroys texts, arts, images and words, in that order.
    void release();
    // Runs the page's content through the interpreter and wraps what it
    // records into handles: the images, and the lists contentKinds asks for.
    // A page without /Contents stays not analysed.
    void analyse();

    xmlDocument *document;          // lent
    PDFXDictionary *pageDictionary; // lent; the file owns it
    Array<pdfText *> texts;
    Array<pdfImage *> images;
    Array<pdfArt *> arts;
    Array<pdfWord *> words;
    bool analysed = false;
    const bool locked;
    // PageContentKind bits: what an analysis builds besides the images. The
    // images alone by default, which is all that extraction and the window use.
    uint8_t contentKinds = 0;
};
