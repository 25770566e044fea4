#include "inspect/PageContentWriter.h"

#include "content/ArtSummary.h"
#include "content/ContentInterpreter.h"
#include "content/PageResources.h"
#include "content/PdfValue.h"
#include "inspect/ElementWriters.h"
#include "inspect/InspectWriter.h"
#include "pdf/PDFXDictionary.h"

#include <cmath>

namespace
{

// Cosine and sine of rotation degrees. Quarter turns, which pages almost always
// have, are exact: cos and sin of a rounded pi would leave values like
// 6.12323e-17 in every position and angle the page reports.
void rotationCosineSine(int32_t rotation, double &cosine, double &sine)
{
    const int32_t turn = (rotation % 360 + 360) % 360;
    switch (turn) {
    case 0:
        cosine = 1.0;
        sine = 0.0;
        return;
    case 90:
        cosine = 0.0;
        sine = 1.0;
        return;
    case 180:
        cosine = -1.0;
        sine = 0.0;
        return;
    case 270:
        cosine = 0.0;
        sine = -1.0;
        return;
    default:
        break;
    }
    const double theta = turn * (4.0 * std::atan(1.0)) * (1.0 / 180.0);
    cosine = std::cos(theta);
    sine = std::sin(theta);
}

} // namespace

void writePageContent(InspectWriter &writer, PDFXFile &file, PDFXDictionary &page, int32_t rotation)
{
    const PageResources resources = findResources(&file, &page);
    PDFXObject *contents = lookupResolved(&file, &page, "/Contents");
    if (contents == nullptr)
        return;

    double cosine = 0.0;
    double sine = 0.0;
    rotationCosineSine(rotation, cosine, sine);
    // 0 rather than -0 for an upright or upside-down page, so that no angle
    // derived from it prints as "-0".
    const double negatedSine = sine == 0.0 ? 0.0 : -sine;
    double ctm[6] = {cosine, negatedSine, sine, cosine, 0.0, 0.0};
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
