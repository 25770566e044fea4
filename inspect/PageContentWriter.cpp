/*
 * Reports what a page draws: one call to analysePage fills the lists, and three loops pass them
 * on. A failed analysis writes nothing, and a stopped writer ends the loops before the next item.
 */
#include "inspect/PageContentWriter.h"

#include "content/PageAnalysis.h"
#include "inspect/ElementWriters.h"
#include "inspect/InspectWriter.h"
#include "pdf/PDFXDictionary.h"

void writePageContent(InspectWriter &writer, PDFXFile &file, PDFXDictionary &page)
{
    PageAnalysis analysis;
    if (!analysePage(&file, &page, PAGE_REPORT, analysis))
        return;
    for (int32_t i = 0; i < analysis.texts.count() && !writer.stopped(); ++i)
        writeText(writer, *analysis.texts.at(i));
    for (int32_t i = 0; i < analysis.arts.count() && !writer.stopped(); ++i)
        writeArt(writer, *analysis.arts.at(i));
    for (int32_t i = 0; i < analysis.images.count() && !writer.stopped(); ++i)
        writeImage(writer, *analysis.images.at(i));
}
