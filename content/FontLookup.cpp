/*
 * Turns a font resource name into an xmlFont made of a family name, a subtype and an embedded
 * flag. The name and style come from the dictionary found under that resource name, while the
 * subtype and the font descriptor are read from its first descendant if it has one. Each call
 * reads the dictionaries anew and returns a font the caller owns.
 */
#include "content/FontLookup.h"

#include "content/PdfValue.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXObject.h"

#include <cstring>
#include <string>

namespace
{

const char *withoutSlash(const char *text)
{
    if (text != nullptr && text[0] == '/')
        return text + 1;
    return text;
}

const char *nameText(const PDFXObject *value)
{
    return value != nullptr && value->type == PDFX_NAME ? value->getName() : nullptr;
}

} // namespace

std::unique_ptr<xmlFont> findFont(PDFXFile *file, PDFXDictionary *fontResources, const char *fontName,
                                  char *styleOut, size_t styleRoom)
{
    if (fontResources == nullptr || fontName == nullptr)
        return nullptr;
    PDFXDictionary *font = asDictionary(resolveValue(file, fontResources->lookup(fontName)));
    if (font == nullptr)
        return nullptr;

    const char *baseFont = nameText(lookupResolved(file, font, "/BaseFont"));
    // Without /BaseFont the resource name itself stands in, which also keeps a null out of the
    // string. The text /Serif,Bold splits below into Serif and Bold; without a comma, find gives
    // npos and substr takes the whole text.
    const std::string base = withoutSlash(baseFont != nullptr ? baseFont : fontName);
    const size_t comma = base.find(',');
    const std::string familyName = base.substr(0, comma);
    const std::string style = comma == std::string::npos ? std::string() : base.substr(comma + 1);
    if (styleOut != nullptr && styleRoom > 0) {
        // The guard above keeps styleRoom - 1 from wrapping; with styleRoom 4, Bold is stored as
        // Bol and a terminator.
        const size_t length = style.size() < styleRoom - 1 ? style.size() : styleRoom - 1;
        std::memcpy(styleOut, style.data(), length);
        styleOut[length] = '\0';
    }

    // A composite font takes its type and embedding from its descendant.
    PDFXDictionary *described = font;
    const PDFXArray *descendants = asArray(lookupResolved(file, font, "/DescendantFonts"));
    PDFXDictionary *descendant = asDictionary(arrayEntry(file, descendants, 0));
    if (descendant != nullptr)
        described = descendant;

    const char *subtype = withoutSlash(nameText(lookupResolved(file, described, "/Subtype")));
    const PDFXDictionary *descriptor = asDictionary(lookupResolved(file, described, "/FontDescriptor"));
    const bool embedded = descriptor != nullptr && (descriptor->lookup("/FontFile") != nullptr ||
                                                    descriptor->lookup("/FontFile2") != nullptr ||
                                                    descriptor->lookup("/FontFile3") != nullptr);
    return std::make_unique<xmlFont>(familyName.c_str(), subtype, embedded);
}
