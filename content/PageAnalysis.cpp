/*
 * Collects what a page draws into the caller's PageAnalysis, starting from a matrix made from the
 * page's rotation. The page content runs first, then each annotation appearance is fitted to its
 * rectangle and drawn as a form. Both passes share one ContentRecords, which points into the
 * analysis, and one FormNesting. The collected arts are reduced only after both passes, so that
 * those from annotations are weighed together with those of the content.
 */
#include "content/PageAnalysis.h"

#include "content/ArtSummary.h"
#include "content/ContentInterpreter.h"
#include "content/FormNesting.h"
#include "content/Matrix.h"
#include "content/PageResources.h"
#include "content/PageRotation.h"
#include "content/PdfValue.h"
#include "content/XObjectDrawing.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace
{

// Keeps the arts the summary keeps, in its order, and destroys the others.
void keepSummarisedArts(xmlArtArray &arts)
{
    // These lists borrow pointers that arts holds, so ownership is switched off before they are
    // filled; otherwise an art could be deleted twice.
    Array<xmlArt *> lows;
    Array<xmlArt *> highs;
    Array<xmlArt *> kept;
    lows.ownsItems = highs.ownsItems = kept.ownsItems = 0;
    summariseArts(arts, lows, highs);
    keptArts(lows, highs, kept);
    for (int32_t i = 0; i < arts.count(); ++i) {
        xmlArt *art = arts.at(i);
        // Arts are matched by address, not by content, so two equal drawings remain separate
        // candidates.
        bool keep = false;
        for (int32_t k = 0; k < kept.count() && !keep; ++k)
            keep = kept.at(k) == art;
        if (!keep)
            delete art;
    }
    // The survivors are added back below, so the list has to be emptied without destroying them.
    arts.clear(false);
    for (int32_t k = 0; k < kept.count(); ++k)
        arts.add(kept.at(k));
}

// The appearance an annotation shows: /AP /N itself when it is a stream, else
// the entry of /N named by /AS; null for a hidden annotation (flags Hidden or
// NoView) and for one without a normal appearance.
PDFXStream *normalAppearance(PDFXFile *file, PDFXObject *annotation)
{
    double flags = 0;
    if (readNumber(file, annotation->lookup("/F"), flags) && std::isfinite(flags)) {
        // The step through int64_t gives a negative number its low 32 bits: -2 becomes 0xfffffffe,
        // which has both tested bits set.
        const auto bits = static_cast<uint32_t>(static_cast<int64_t>(flags) & 0xffffffff);
        constexpr uint32_t hidden = 2;
        constexpr uint32_t noView = 32;
        if ((bits & (hidden | noView)) != 0)
            return nullptr;
    }
    PDFXObject *appearances = asDictionary(lookupResolved(file, annotation, "/AP"));
    PDFXObject *normal = lookupResolved(file, appearances, "/N");
    if (PDFXStream *stream = asStream(normal))
        return stream;
    const PDFXObject *state = lookupResolved(file, annotation, "/AS");
    const char *stateName = state != nullptr ? state->getName() : nullptr;
    if (asDictionary(normal) == nullptr || stateName == nullptr)
        return nullptr;
    return asStream(lookupResolved(file, normal, stateName));
}

// The box's four numbers, ordered lower left to upper right.
bool readBox(PDFXFile *file, PDFXObject *value, double (&box)[4])
{
    const PDFXArray *numbers = asArray(resolveValue(file, value));
    if (arrayCount(numbers) != 4)
        return false;
    for (int32_t i = 0; i < 4; ++i) {
        if (!readNumber(file, numbers->items.at(i), box[i]) || !std::isfinite(box[i]))
            return false;
    }
    // A rectangle may name any two opposite corners: [100 200 50 80] becomes [50 80 100 200].
    // Widths and heights taken from the result are therefore never negative.
    if (box[0] > box[2])
        std::swap(box[0], box[2]);
    if (box[1] > box[3])
        std::swap(box[1], box[3]);
    return true;
}

// Runs the normal appearance of every visible annotation, after the page's
// content: its /BBox, turned by its /Matrix, is fitted onto the annotation's /Rect.
void drawAnnotations(PDFXFile *file, PDFXDictionary *page, const double (&pageMatrix)[6],
                     ContentRecords &records, FormNesting &nesting)
{
    const PDFXArray *annotations = asArray(lookupResolved(file, page, "/Annots"));
    for (int32_t i = 0; i < arrayCount(annotations); ++i) {
        PDFXObject *annotation = asDictionary(arrayEntry(file, annotations, i));
        PDFXStream *appearance = annotation != nullptr ? normalAppearance(file, annotation) : nullptr;
        double rect[4];
        double box[4];
        if (appearance == nullptr || !readBox(file, annotation->lookup("/Rect"), rect) ||
            !readBox(file, appearance->lookup("/BBox"), box))
            continue;
        double matrix[6] = {1, 0, 0, 1, 0, 0};
        readMatrix(file, lookupResolved(file, appearance, "/Matrix"), matrix);
        // The bounding box of the four corners of the turned box.
        double low[2] = {0, 0};
        double high[2] = {0, 0};
        // Corner 0 sets both bounds, so the initial zeros never count. With /BBox [0 0 10 20] and
        // /Matrix [0 1 -1 0 0 0], a quarter turn, x runs from -20 to 0 and y from 0 to 10.
        for (int corner = 0; corner < 4; ++corner) {
            const double x = box[corner % 2 == 0 ? 0 : 2];
            const double y = box[corner < 2 ? 1 : 3];
            const double point[2] = {matrix[0] * x + matrix[2] * y + matrix[4],
                                     matrix[1] * x + matrix[3] * y + matrix[5]};
            for (int k = 0; k < 2; ++k) {
                low[k] = corner == 0 ? point[k] : std::min(low[k], point[k]);
                high[k] = corner == 0 ? point[k] : std::max(high[k], point[k]);
            }
        }
        const double width = high[0] - low[0];
        const double height = high[1] - low[1];
        // A box without extent in one direction keeps scale 1 there, which avoids a division by
        // zero. For the turned box above and /Rect [100 100 140 120], both scales are 2 and the
        // offsets are 140 and 100, so x = -20 lands on 100 and x = 0 on 140.
        const double scaleX = width > 0 ? (rect[2] - rect[0]) / width : 1.0;
        const double scaleY = height > 0 ? (rect[3] - rect[1]) / height : 1.0;
        const double fit[6] = {scaleX, 0, 0, scaleY, rect[0] - low[0] * scaleX, rect[1] - low[1] * scaleY};
        double ctm[6];
        // Each annotation starts from a fresh copy, so one fit does not add to the next. Only the
        // fit goes into ctm; /Matrix was used just to measure the box.
        std::memcpy(ctm, pageMatrix, sizeof ctm);
        concatMatrix(ctm, fit);
        drawForm(file, appearance, PageResources(), ctm, records, nesting);
    }
}

} // namespace

bool analysePage(PDFXFile *file, PDFXDictionary *page, uint8_t kinds, PageAnalysis &analysis)
{
    const PageResources resources = findResources(file, page);
    PDFXObject *contents = lookupResolved(file, page, "/Contents");
    // A page with annotations but no content is still analysed.
    if (contents == nullptr && lookupResolved(file, page, "/Annots") == nullptr)
        return false;
    double ctm[6];
    rotationMatrix(roundedRotation(file, page), ctm);
    ContentRecords records(analysis.images);
    // A kind that was not asked for gets no list here, while images are always handed over.
    if ((kinds & PAGE_TEXTS) != 0)
        records.texts = &analysis.texts;
    if ((kinds & PAGE_ARTS) != 0)
        records.arts = &analysis.arts;
    if ((kinds & PAGE_WORDS) != 0)
        records.words = &analysis.words;
    FormNesting nesting;
    double pageMatrix[6];
    // The content run is given ctm itself, so annotations use this copy of the starting matrix.
    std::memcpy(pageMatrix, ctm, sizeof pageMatrix);
    if (contents != nullptr)
        interpretContent(file, contents, resources, ctm, records, nesting);
    drawAnnotations(file, page, pageMatrix, records, nesting);
    if (records.arts != nullptr)
        keepSummarisedArts(analysis.arts);
    return true;
}
