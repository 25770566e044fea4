/*
 * Writes a page element in one pass: the helpers look up the box, the filter names and the
 * PostScript mark, and writePage alone touches the writer. The attributes must come before the ">"
 * that closes the start tag, and the content after it. A locked document still gets its
 * attributes, and the end tag is written on the locked and stopped paths too.
 */
#include "inspect/PageWriter.h"

#include "content/PageResources.h"
#include "content/PageRotation.h"
#include "content/PdfValue.h"
#include "inspect/ContentFilters.h"
#include "inspect/InspectWriter.h"
#include "inspect/PageContentWriter.h"
#include "inspect/ReportNumber.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXStream.h"

#include <cstring>
#include <string>
#include <unordered_set>

namespace
{

// The first /MediaBox held as an array in the page or up its /Parent chain.
const PDFXArray *findMediaBox(PDFXFile &file, PDFXDictionary &page)
{
    // Nodes already passed are remembered, so a /Parent chain that loops back on itself ends with
    // null instead of running forever.
    std::unordered_set<const PDFXObject *> visited;
    const PDFXObject *node = &page;
    while (node != nullptr && visited.insert(node).second) {
        const PDFXArray *box = asArray(node->lookup("/MediaBox"));
        if (box != nullptr)
            return box;
        node = asDictionary(lookupResolved(&file, node, "/Parent"));
    }
    return nullptr;
}

// The distinct filter names of the page's content streams, joined by ","
// into text; false when the streams name no filter.
bool contentFilterText(PDFXFile &file, PDFXDictionary &page, std::string &text)
{
    Array<const char *> names;
    // With ownsItems left at 1, the array's destructor would delete the name strings, which this
    // list only borrows.
    names.ownsItems = 0;
    PDFXObject *contents = lookupResolved(&file, &page, "/Contents");
    if (const PDFXStream *stream = asStream(contents)) {
        collectContentFilters(file, *stream, names);
    } else if (const PDFXArray *parts = asArray(contents)) {
        for (int32_t i = 0; i < parts->items.count(); ++i) {
            // Elements that do not resolve to a stream are skipped, and the rest still count.
            if (const PDFXStream *part = asStream(resolveValue(&file, parts->items.at(i))))
                collectContentFilters(file, *part, names);
        }
    }
    for (int32_t i = 0; i < names.count(); ++i) {
        if (i > 0)
            text += ',';
        text += names.at(i);
    }
    return names.count() > 0;
}

// Reads an element as a number; a null element counts as 0, so a damaged box still gives a size.
double itemNumber(const PDFXArray &array, int32_t index)
{
    const PDFXObject *item = array.items.at(index);
    return item != nullptr ? item->getNumber() : 0.0;
}

// Whether the page's XObject resources hold a PostScript XObject.
bool usesPostScript(PDFXFile &file, PDFXDictionary &page)
{
    const PDFXDictionary *xobjects = findResources(&file, &page).xobjects;
    if (xobjects == nullptr)
        return false;
    for (int32_t i = 0; i < xobjects->entries.count(); ++i) {
        const PDFXDictEntry *entry = xobjects->entries.at(i);
        const PDFXStream *stream =
            entry != nullptr ? asStream(resolveValue(&file, entry->value.get())) : nullptr;
        // The type is checked before the name is read, so a /Subtype of another kind counts as no
        // match.
        const PDFXObject *subtype = stream != nullptr ? stream->lookup("/Subtype") : nullptr;
        const char *name = subtype != nullptr && subtype->type == PDFX_NAME ? subtype->getName() : nullptr;
        if (name != nullptr && std::strcmp(name, "/PS") == 0)
            return true;
    }
    return false;
}

} // namespace

void writePage(InspectWriter &writer, PDFXFile &file, PDFXDictionary &page, int32_t pageNumber, bool locked)
{
    const int32_t rotation = roundedRotation(&file, &page);
    writer.write("<page");
    writer.writeAttribute("number", formatInteger(pageNumber));
    const PDFXArray *box = findMediaBox(file, page);
    // A box without exactly four elements leaves out both width and height.
    if (box != nullptr && box->items.count() == 4) {
        const double llx = itemNumber(*box, 0);
        const double lly = itemNumber(*box, 1);
        const double urx = itemNumber(*box, 2);
        const double ury = itemNumber(*box, 3);
        // -90 and 450 turn the page as 270 and 90 do.
        const int32_t turn = (rotation % 360 + 360) % 360;
        // A box of 0 0 612 792 with rotation 90 is reported as 792 wide and 612 high; at 0 or 180
        // the sides keep their places.
        const bool sideways = turn == 90 || turn == 270;
        writer.writeNumberAttribute("width", sideways ? ury - lly : urx - llx);
        writer.writeNumberAttribute("height", sideways ? urx - llx : ury - lly);
    }
    std::string filters;
    if (contentFilterText(file, page, filters))
        writer.writeAttribute("filter", filters);
    writer.writeAttribute("hasps", usesPostScript(file, page) ? "TRUE" : "FALSE");
    writer.write(">");
    if (!locked && !writer.stopped())
        writePageContent(writer, file, page);
    writer.write("</page>");
}
