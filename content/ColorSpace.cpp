/*
 * Reads a colour space value into an xmlColor and then fills that colour from operator operands.
 * parseSpace and parseAlternate call each other for nested spaces; an inner space leaves only its
 * kind and component count in the outer colour, while the tint transform travels out through one
 * reference shared by all levels. The space must be set before setColorFromOperands, which takes
 * the kind and count from the colour, and applyTintTransform in turn needs the values stored by
 * it.
 */
#include "content/ColorSpace.h"

#include "content/Function.h"
#include "content/NumberText.h"
#include "content/PdfValue.h"
#include "content/xmlColor.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXObject.h"
#include "pdf/PDFXStream.h"

namespace
{

// Alternate and base spaces nest at most this deep; real files nest two or
// three levels, and a space that refers back to itself must end.
constexpr int maxColorSpaceDepth = 8;

// Returns a pointer into the same text, not a copy, so the result lives as long as the argument.
// Null passes through.
const char *withoutSlash(const char *text)
{
    if (text != nullptr && text[0] == '/')
        return text + 1;
    return text;
}

// Declared ahead because parseAlternate and parseSpace call each other.
void parseSpace(PDFXFile *file, PDFXObject *value, const char *nameText, xmlColor &color,
                PDFXObject *&tintTransform, int depth);

// Parses an alternate or base space into a fresh colour and copies its kind and
// count into color's alternate fields.
void parseAlternate(PDFXFile *file, PDFXObject *value, xmlColor &color, PDFXObject *&tintTransform, int depth)
{
    // A separate colour is needed because parseSpace begins by clearing the separation name and
    // lookup of the colour it is given, which would wipe those of the outer space.
    xmlColor alternate;
    parseSpace(file, value, nullptr, alternate, tintTransform, depth + 1);
    color.alternateKind = alternate.kind;
    color.alternateComponentCount = alternate.componentCount;
}

// The value decides the family when it is a name or an array; nameText counts only otherwise. An
// array that does not start with a name has no family and ends as None, even when nameText is
// given.
void parseSpace(PDFXFile *file, PDFXObject *value, const char *nameText, xmlColor &color,
                PDFXObject *&tintTransform, int depth)
{
    // Nested calls clear this as well, so after parsing an alternate it holds what the innermost
    // parse left: a Separation's transform or null.
    tintTransform = nullptr;
    // What an earlier space left behind does not describe this one.
    color.setSeparationName(nullptr);
    color.lookup = nullptr;
    if (depth > maxColorSpaceDepth) {
        color.setSpace(COLORSPACE_NONE, 0);
        return;
    }

    value = resolveValue(file, value);
    const PDFXArray *array = asArray(value);
    const char *family = nameText;
    if (value != nullptr && value->type == PDFX_NAME) {
        family = value->getName();
    } else if (array != nullptr) {
        const PDFXObject *first = arrayEntry(file, array, 0);
        family = first != nullptr && first->type == PDFX_NAME ? first->getName() : nullptr;
    }
    const uint8_t kind = kindFromName(family);

    switch (kind) {
    case COLORSPACE_ICCBASED: {
        const PDFXObject *profile = asStream(arrayEntry(file, array, 1));
        double n = 0.0;
        const int32_t count =
            profile != nullptr && readNumber(file, profile->lookup("/N"), n) ? truncateToInt(n) : 0;
        // Covers an absent profile stream, an unreadable /N and a count that is not positive. The
        // return also guards the use of profile below, since count is 0 when profile is null.
        if (count <= 0) {
            color.setSpace(COLORSPACE_NONE, 0);
            return;
        }
        color.setSpace(COLORSPACE_ICCBASED, count);
        PDFXObject *alternate = profile->lookup("/Alternate");
        if (alternate != nullptr)
            parseAlternate(file, alternate, color, tintTransform, depth);
        return;
    }
    case COLORSPACE_DEVICEN: {
        const int32_t count = arrayCount(asArray(arrayEntry(file, array, 1)));
        if (count <= 0) {
            color.setSpace(COLORSPACE_NONE, 0);
            return;
        }
        color.setSpace(COLORSPACE_DEVICEN, count);
        PDFXObject *alternate = arrayEntry(file, array, 2);
        if (alternate != nullptr)
            parseAlternate(file, alternate, color, tintTransform, depth);
        return;
    }
    case COLORSPACE_INDEXED: {
        color.setSpace(COLORSPACE_INDEXED, 0);
        PDFXObject *base = arrayEntry(file, array, 1);
        if (base != nullptr)
            parseAlternate(file, base, color, tintTransform, depth);
        color.lookup = arrayEntry(file, array, 3);
        return;
    }
    case COLORSPACE_SEPARATION: {
        color.setSpace(COLORSPACE_SEPARATION, 0);
        const PDFXObject *colorant = arrayEntry(file, array, 1);
        color.setSeparationName(
            colorant != nullptr && colorant->type == PDFX_NAME ? withoutSlash(colorant->getName()) : nullptr);
        PDFXObject *alternate = arrayEntry(file, array, 2);
        if (alternate != nullptr)
            parseAlternate(file, alternate, color, tintTransform, depth);
        // Assigned after the alternate is parsed, because that parse resets tintTransform; in the
        // other order this Separation would lose its own transform.
        tintTransform = arrayEntry(file, array, 3);
        return;
    }
    default:
        color.setSpace(kind, 0);
        return;
    }
}

} // namespace

void parseColorSpace(PDFXFile *file, PDFXObject *value, const char *nameText, xmlColor &color,
                     PDFXObject *&tintTransform)
{
    parseSpace(file, value, nameText, color, tintTransform, 0);
}

// A resource wins over a family of the same name. When there is none, resource stays null and
// parseSpace falls back to nameText, so /DeviceRGB works without any resources.
void selectColorSpace(PDFXFile *file, PDFXDictionary *colorSpaceResources, const char *nameText,
                      xmlColor &color, PDFXObject *&tintTransform)
{
    PDFXObject *resource = nullptr;
    if (colorSpaceResources != nullptr && nameText != nullptr)
        resource = resolveValue(file, colorSpaceResources->lookup(nameText));
    parseColorSpace(file, resource, nameText, color, tintTransform);
    color.setName(withoutSlash(nameText));
}

void setColorFromOperands(xmlColor &color, const char *const *operands, int top)
{
    if (color.kind == COLORSPACE_PATTERN) {
        if (operands != nullptr && top >= 1 && operands[top - 1] != nullptr)
            color.setName(withoutSlash(operands[top - 1]));
        return;
    }
    double values[xmlColor::maxComponents] = {0, 0, 0, 0};
    const int count = color.componentCount;
    for (int i = 0; i < count; ++i) {
        // Aligns the operands to the newest one: with top 6 and three components, indices 3, 4 and
        // 5 are read. With top 2 the first index is -1, so that component is 0 and the other two
        // come from operands 0 and 1.
        const int index = top - count + i;
        values[i] = operands != nullptr && index >= 0 ? textToDouble(operands[index]) : 0.0;
    }
    color.setValues(values);
}

void applyTintTransform(PDFXFile *file, PDFXObject *function, xmlColor &color)
{
    double inputs[xmlColor::maxComponents] = {0, 0, 0, 0};
    color.getValues(inputs);
    // Left uninitialised because only the first count entries, those the function wrote, are
    // passed on.
    double outputs[functionOutputRoom];
    const int count =
        evaluateFunction(file, function, inputs, color.componentCount, outputs, functionOutputRoom);
    if (count > 0)
        color.setAlternateValues(outputs, count);
}
