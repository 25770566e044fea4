// xmlText: one text run: its size, the style suffix of the font's base name,
// the font and the fill and stroke paints it is shown with.
#pragma once

#include "content/xmlFill.h"
#include "content/xmlFont.h"
#include "content/xmlStroke.h"
#include "pdf/Array.h"

#include <memory>

class xmlText
{
  public:
    // Takes ownership of font, fill and stroke (each may be null); style is
    // copied only when it is not empty.
    xmlText(double textSize, const char *textStyle, std::unique_ptr<xmlFont> textFont,
            std::unique_ptr<xmlFill> textFill, std::unique_ptr<xmlStroke> textStroke);

    // Equal sizes (exact), styles, fonts, fills and strokes; absent parts
    // equal only absent parts.
    bool equals(const xmlText &other) const;

    double size = 0.0;
    std::unique_ptr<char[]> style;
    std::unique_ptr<xmlFont> font;
    std::unique_ptr<xmlStroke> stroke;
    std::unique_ptr<xmlFill> fill;
};

// The page's text runs; owns them.
class xmlTextArray : public Array<xmlText *>
{
};

// Appends text unless an equal run is already held (compared first to last).
// True when appended (the list owns it); false when it was a repeat, which is
// then destroyed.
bool addText(xmlTextArray &texts, std::unique_ptr<xmlText> text);
