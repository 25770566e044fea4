/*
 * Checks which parts count when two texts are compared, and that addText refuses a text equal to
 * one already listed. The helper functions build the inputs: a null font, a null fill or a stroke
 * width of 0 leaves that part out of the text.
 */
#include "content/xmlText.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

xmlColor gray(double value)
{
    xmlColor color;
    // A count of 0 gives DeviceGray its single component, so values[0] is the whole color.
    color.setSpace(COLORSPACE_DEVICEGRAY, 0);
    color.values[0] = value;
    return color;
}

std::unique_ptr<xmlText> text(double size, const char *style, const char *font, const xmlColor *fill,
                              double strokeWidth = 0)
{
    return std::make_unique<xmlText>(
        size, style, font ? std::make_unique<xmlFont>(font, "Type1", false) : nullptr,
        fill ? std::make_unique<xmlFill>(*fill) : nullptr,
        strokeWidth > 0 ? std::make_unique<xmlStroke>(strokeWidth, gray(0)) : nullptr);
}

TEST(xmlTextTest, EqualityAndTheListThatDropsRepeats)
{
    const xmlColor black = gray(0);
    const xmlColor white = gray(1);
    // An empty style is kept as none.
    EXPECT_EQ(text(12, "", "Arial", &black)->style, nullptr);

    struct Case {
        std::unique_ptr<xmlText> other;
        bool equal;
    };
    // After the equal first case, each case differs from the base in one part, so a failure points
    // at the comparison of that part.
    Case cases[] = {
        {text(12, "Bold", "Arial", &black), true},     {text(12.5, "Bold", "Arial", &black), false},
        {text(12, nullptr, "Arial", &black), false},   {text(12, "Italic", "Arial", &black), false},
        {text(12, "Bold", nullptr, &black), false},    {text(12, "Bold", "Times", &black), false},
        {text(12, "Bold", "Arial", &white), false},    {text(12, "Bold", "Arial", nullptr), false},
        {text(12, "Bold", "Arial", &black, 1), false},
    };
    const std::unique_ptr<xmlText> base = text(12, "Bold", "Arial", &black);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(base->equals(*cases[i].other), cases[i].equal) << i;

    xmlTextArray texts;
    EXPECT_TRUE(addText(texts, text(12, "Bold", "Arial", &black)));
    EXPECT_FALSE(addText(texts, text(12, "Bold", "Arial", &black)));
    // A missing fill is enough to make a new entry, so three calls leave two texts.
    EXPECT_TRUE(addText(texts, text(12, "Bold", "Arial", nullptr)));
    EXPECT_EQ(texts.count(), 2);
}

} // namespace
