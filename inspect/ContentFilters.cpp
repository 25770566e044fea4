/*
 * Finds a stream's /Filter entry, resolves it and passes each name in it to addName, which keeps
 * the caller's list free of repeats.
 */
#include "inspect/ContentFilters.h"

#include "content/PdfValue.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXStream.h"

#include <cstring>

namespace
{

void addName(const PDFXObject *value, Array<const char *> &names)
{
    const char *name = value != nullptr && value->type == PDFX_NAME ? value->getName() : nullptr;
    if (name == nullptr)
        return;
    // The pointer only moves past the slash inside the existing text, so "/FlateDecode" is listed
    // as "FlateDecode" without a copy.
    if (name[0] == '/')
        ++name;
    for (int32_t i = 0; i < names.count(); ++i) {
        if (std::strcmp(names.at(i), name) == 0)
            return;
    }
    names.add(name);
}

} // namespace

void collectContentFilters(PDFXFile &file, const PDFXStream &stream, Array<const char *> &names)
{
    PDFXObject *filter = lookupResolved(&file, &stream, "/Filter");
    const PDFXArray *list = asArray(filter);
    if (list == nullptr) {
        addName(filter, names);
        return;
    }
    for (int32_t i = 0; i < list->items.count(); ++i)
        addName(resolveValue(&file, list->items.at(i)), names);
}
