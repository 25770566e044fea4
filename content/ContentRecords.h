// ContentRecords: the lists a content run records into. Only the images are
// always wanted; a null list is not built at all, so a run for the images
// alone spends nothing on text runs, vector art or words.
#pragma once

#include "content/xmlArt.h"
#include "content/xmlImageArray.h"
#include "content/xmlText.h"
#include "content/xmlWord.h"

struct ContentRecords {
    explicit ContentRecords(xmlImageArray &imageList) : images(imageList) {}

    xmlImageArray &images;
    xmlTextArray *texts = nullptr;
    xmlArtArray *arts = nullptr;
    // Also switches the text state on: without words, text positions are not tracked.
    xmlWordArray *words = nullptr;
};
