#include "inspect/PageTreeWriter.h"

#include "content/PdfValue.h"
#include "inspect/InspectWriter.h"
#include "inspect/PageWriter.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"

#include <cstring>
#include <unordered_set>

namespace
{

struct PageTreeWalk {
    InspectWriter &writer;
    PDFXFile &file;
    int32_t &pageNumber;
    bool locked;
    std::unordered_set<const PDFXObject *> walked;
};

void walk(PageTreeWalk &state, PDFXDictionary &node, int depth)
{
    if (depth > maxPageTreeDepth || !state.walked.insert(&node).second)
        return;
    const PDFXArray *kids = asArray(node.lookup("/Kids"));
    if (kids == nullptr)
        return;
    for (int32_t i = 0; i < kids->items.count() && !state.writer.stopped(); ++i) {
        PDFXDictionary *kid = asDictionary(resolveValue(&state.file, kids->items.at(i)));
        const PDFXObject *type = kid != nullptr ? kid->lookup("/Type") : nullptr;
        const char *typeName = type != nullptr && type->type == PDFX_NAME ? type->getName() : nullptr;
        if (typeName == nullptr)
            continue;
        if (std::strcmp(typeName, "/Pages") == 0) {
            walk(state, *kid, depth + 1);
        } else if (std::strcmp(typeName, "/Page") == 0) {
            writePage(state.writer, state.file, *kid, state.pageNumber, state.locked);
            ++state.pageNumber;
        }
    }
}

} // namespace

void writePageTree(InspectWriter &writer, PDFXFile &file, PDFXDictionary &node, int32_t &pageNumber,
                   bool locked)
{
    PageTreeWalk state{writer, file, pageNumber, locked, {}};
    walk(state, node, 0);
}
