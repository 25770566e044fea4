/*
 * Goes through the document's objects by number and gathers four flags from the graphics state
 * dictionaries among them. The flags add up over all dictionaries: checkParameter can set one but
 * never clears it. The scan ends early once all four are set, since later objects could not change
 * the result.
 */
#include "inspect/ExtGStateScan.h"

#include "content/PdfValue.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXObject.h"

#include <cstring>

namespace
{

bool isName(const PDFXObject *value, const char *name)
{
    if (value == nullptr || value->type != PDFX_NAME)
        return false;
    const char *text = value->getName();
    return text != nullptr && std::strcmp(text, name) == 0;
}

// Sets flag from the first of the keys present in state; the second key is
// looked at only when the first is absent (null for a single key).
void checkParameter(PDFXFile &file, const PDFXObject *state, const char *key, const char *fallbackKey,
                    bool &flag)
{
    if (flag)
        return;
    PDFXObject *value = lookupResolved(&file, state, key);
    // The fallback depends on presence, not on the value: with /TR2 /Default and a function in
    // /TR, /TR is not read and the flag stays unset.
    if (value == nullptr && fallbackKey != nullptr)
        value = lookupResolved(&file, state, fallbackKey);
    if (value != nullptr && !isName(value, "/Identity") && !isName(value, "/Default"))
        flag = true;
}

} // namespace

ExtGStateFlags scanExtGStates(PDFXFile &file)
{
    ExtGStateFlags flags;
    const int32_t count = file.objects.count();
    for (int32_t number = 0; number < count && !flags.all(); ++number) {
        const PDFXObject *object = file.getObject(number);
        // Object numbers without a current object give null and are passed over.
        if (object == nullptr || object->type != PDFX_DICTIONARY ||
            !isName(object->lookup("/Type"), "/ExtGState"))
            continue;
        checkParameter(file, object, "/TR2", "/TR", flags.transfer);
        checkParameter(file, object, "/HT", nullptr, flags.halftone);
        checkParameter(file, object, "/BG2", "/BG", flags.blackGeneration);
        checkParameter(file, object, "/UCR2", "/UCR", flags.undercolorRemoval);
    }
    return flags;
}
