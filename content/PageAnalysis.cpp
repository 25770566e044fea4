#include "content/PageAnalysis.h"

#include "content/ArtSummary.h"
#include "content/ContentInterpreter.h"
#include "content/PageResources.h"
#include "content/PageRotation.h"
#include "content/PdfValue.h"
#include "pdf/PDFXDictionary.h"

namespace
{

// Keeps the arts the summary keeps, in its order, and destroys the others.
void keepSummarisedArts(xmlArtArray &arts)
{
    Array<xmlArt *> lows;
    Array<xmlArt *> highs;
    Array<xmlArt *> kept;
    lows.ownsItems = highs.ownsItems = kept.ownsItems = 0;
    summariseArts(arts, lows, highs);
    keptArts(lows, highs, kept);
    for (int32_t i = 0; i < arts.count(); ++i) {
        xmlArt *art = arts.at(i);
        bool keep = false;
        for (int32_t k = 0; k < kept.count() && !keep; ++k)
            keep = kept.at(k) == art;
        if (!keep)
            delete art;
    }
    arts.clear(false);
    for (int32_t k = 0; k < kept.count(); ++k)
        arts.add(kept.at(k));
}

} // namespace

bool analysePage(PDFXFile *file, PDFXDictionary *page, uint8_t kinds, PageAnalysis &analysis)
{
    const PageResources resources = findResources(file, page);
    PDFXObject *contents = lookupResolved(file, page, "/Contents");
    if (contents == nullptr)
        return false;
    double ctm[6];
    rotationMatrix(roundedRotation(file, page), ctm);
    ContentRecords records(analysis.images);
    if ((kinds & PAGE_TEXTS) != 0)
        records.texts = &analysis.texts;
    if ((kinds & PAGE_ARTS) != 0)
        records.arts = &analysis.arts;
    if ((kinds & PAGE_WORDS) != 0)
        records.words = &analysis.words;
    interpretContent(file, contents, resources, ctm, records);
    if (records.arts != nullptr)
        keepSummarisedArts(analysis.arts);
    return true;
}
