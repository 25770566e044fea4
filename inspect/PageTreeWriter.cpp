/*
 * Numbers the pages in the order findPages returns them; the caller's counter ends one past the
 * last page written, ready for more.
 */
#include "inspect/PageTreeWriter.h"

#include "content/PageTree.h"
#include "inspect/InspectWriter.h"
#include "inspect/PageWriter.h"

void writePageTree(InspectWriter &writer, PDFXFile &file, PDFXDictionary &node, int32_t &pageNumber,
                   bool locked)
{
    for (PDFXDictionary *page : findPages(&file, &node)) {
        if (writer.stopped())
            return;
        writePage(writer, file, *page, pageNumber, locked);
        ++pageNumber;
    }
}
