/*
 * Builds a text run from its parts, compares runs and keeps a page's list free of repeats. An
 * empty style is stored as null, so it compares equal to an absent one.
 */
#include "content/xmlText.h"

#include "content/RecordEquality.h"

#include <cstring>

xmlText::xmlText(double textSize, const char *textStyle, std::unique_ptr<xmlFont> textFont,
                 std::unique_ptr<xmlFill> textFill, std::unique_ptr<xmlStroke> textStroke)
    : size(textSize), style(textStyle != nullptr && textStyle[0] != '\0' ? copyText(textStyle) : nullptr),
      font(std::move(textFont)), stroke(std::move(textStroke)), fill(std::move(textFill))
{
}

bool xmlText::equals(const xmlText &other) const
{
    if (size != other.size)
        return false;
    if (style == nullptr || other.style == nullptr) {
        // At least one side is null here, so the pointers match only when both are; strcmp below
        // then gets two real texts.
        if (style != other.style)
            return false;
    } else if (std::strcmp(style.get(), other.style.get()) != 0) {
        return false;
    }
    return sameRecord(font, other.font) && sameRecord(fill, other.fill) && sameRecord(stroke, other.stroke);
}

bool addText(xmlTextArray &texts, std::unique_ptr<xmlText> text)
{
    if (text == nullptr)
        return false;
    for (int32_t i = 0; i < texts.count(); ++i) {
        const xmlText *held = texts.at(i);
        if (held != nullptr && held->equals(*text))
            return false;
    }
    texts.add(text.release());
    return true;
}
