#include "extract/xmlPage.h"

#include "content/ArtSummary.h"
#include "content/ContentInterpreter.h"
#include "content/PageResources.h"
#include "content/PageRotation.h"
#include "content/PdfValue.h"
#include "extract/xmlDocument.h"

#include <cmath>
#include <memory>

xmlPage::xmlPage(xmlDocument *owner, PDFXDictionary *dictionary, bool isLocked)
    : document(owner), pageDictionary(dictionary), locked(isLocked)
{
}

xmlPage::~xmlPage()
{
    release();
}

int32_t xmlPage::getImageCount()
{
    if (locked)
        return -1;
    if (!analysed)
        analyse();
    return images.count();
}

pdfImage *xmlPage::getImage(int32_t index)
{
    if (locked)
        return nullptr;
    if (!analysed)
        analyse();
    return images.at(index);
}

void xmlPage::release()
{
    analysed = false;
    texts.clear(true);
    arts.clear(true);
    images.clear(true);
    words.clear(true);
}

namespace
{

// Moves every element of a working list into handles of the page's list; the
// working list ends up empty, without destroying anything.
template <typename Handle, typename Record> void wrapAll(Array<Record *> &records, Array<Handle *> &handles)
{
    for (int32_t i = 0; i < records.count(); ++i)
        handles.add(new Handle(std::unique_ptr<Record>(records.at(i))));
    records.clear(false);
}

} // namespace

void xmlPage::analyse()
{
    double rotation = findRotation(document, pageDictionary);
    if (!std::isfinite(rotation))
        rotation = 0.0;
    const double theta = rotation * (4.0 * std::atan(1.0)) * (1.0 / 180.0);
    const PageResources resources = findResources(document, pageDictionary);
    PDFXObject *contents = lookupResolved(document, pageDictionary, "/Contents");
    if (contents == nullptr)
        return;

    // Start from a clean slate should the lists hold an earlier analysis.
    release();
    xmlTextArray foundTexts;
    xmlImageArray foundImages;
    xmlArtArray foundArts;
    xmlWordArray foundWords;
    double ctm[6] = {std::cos(theta), -std::sin(theta), std::sin(theta), std::cos(theta), 0.0, 0.0};
    interpretContent(document, contents, resources.fonts, resources.xobjects, resources.colorSpaces, ctm,
                     foundTexts, foundArts, foundImages, &foundWords);

    wrapAll(foundTexts, texts);
    wrapAll(foundImages, images);
    wrapAll(foundWords, words);

    Array<xmlArt *> lows;
    Array<xmlArt *> highs;
    Array<xmlArt *> kept;
    lows.ownsItems = highs.ownsItems = kept.ownsItems = 0;
    summariseArts(foundArts, lows, highs);
    analysed = true;
    keptArts(lows, highs, kept);
    // Every art outside the summary is dropped; the kept ones move into handles.
    for (int32_t i = 0; i < foundArts.count(); ++i) {
        xmlArt *art = foundArts.at(i);
        bool keep = false;
        for (int32_t k = 0; k < kept.count() && !keep; ++k)
            keep = kept.at(k) == art;
        if (!keep)
            delete art;
    }
    foundArts.clear(false);
    for (int32_t k = 0; k < kept.count(); ++k)
        arts.add(new pdfArt(std::unique_ptr<xmlArt>(kept.at(k))));
}
