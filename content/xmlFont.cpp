/*
 * Copies a font's name and type texts and compares fonts by content.
 */
#include "content/xmlFont.h"

#include "content/xmlColor.h"

#include <cstring>

namespace
{

bool sameText(const char *a, const char *b)
{
    // With a null on either side the result is true only if both are null, and strcmp never
    // receives one.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

} // namespace

xmlFont::xmlFont(const char *fontName, const char *fontType, bool isEmbedded)
    : name(copyText(fontName)), type(copyText(fontType)), embedded(isEmbedded)
{
}

bool xmlFont::equals(const xmlFont &other) const
{
    return sameText(name.get(), other.name.get()) && sameText(type.get(), other.type.get()) &&
           embedded == other.embedded;
}
