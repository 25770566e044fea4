// xmlFont: the font of a text run, by base name, subtype and embedding.
#pragma once

#include <memory>

class xmlFont
{
  public:
    xmlFont() = default;
    xmlFont(const char *fontName, const char *fontType, bool isEmbedded);

    // Equal names, equal types (both null or equal texts) and equal embedding.
    bool equals(const xmlFont &other) const;

    // Base name without its slash and without a style suffix.
    std::unique_ptr<char[]> name;
    // Subtype without its slash (Type1, TrueType, CIDFontType2, ...), or null.
    std::unique_ptr<char[]> type;
    bool embedded = false;
};
