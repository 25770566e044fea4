#include "inspect/PageContentWriter.h"

#include "content/ArtSummary.h"
#include "content/ContentInterpreter.h"
#include "content/PageResources.h"
#include "content/PdfValue.h"
#include "inspect/ElementWriters.h"
#include "inspect/InspectWriter.h"
#include "pdf/PDFXDictionary.h"

#include <cmath>

void writePageContent(InspectWriter &writer, PDFXFile &file, PDFXDictionary &page, int32_t rotation)
{
    const PageResources resources = findResources(&file, &page);
    PDFXObject *contents = lookupResolved(&file, &page, "/Contents");
    if (contents == nullptr)
        return;

    const double theta = rotation * (4.0 * std::atan(1.0)) * (1.0 / 180.0);
    double ctm[6] = {std::cos(theta), -std::sin(theta), std::sin(theta), std::cos(theta), 0.0, 0.0};
    xmlTextArray texts;
    xmlArtArray arts;
    xmlImageArray images;
    interpretContent(&file, contents, resources.fonts, resources.xobjects, resources.colorSpaces, ctm, texts,
                     arts, images, nullptr);

    Array<xmlArt *> lows;
    Array<xmlArt *> highs;
    Array<xmlArt *> kept;
    lows.ownsItems = highs.ownsItems = kept.ownsItems = 0;
    summariseArts(arts, lows, highs);
    keptArts(lows, highs, kept);

    for (int32_t i = 0; i < texts.count() && !writer.stopped(); ++i)
        writeText(writer, *texts.at(i));
    for (int32_t i = 0; i < kept.count() && !writer.stopped(); ++i)
        writeArt(writer, *kept.at(i));
    for (int32_t i = 0; i < images.count() && !writer.stopped(); ++i)
        writeImage(writer, *images.at(i));
}
