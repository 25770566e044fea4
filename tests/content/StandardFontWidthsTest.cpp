/*
 * Checks spot values of the built-in font metrics. Widths are indexed by the character code of the
 * font's own encoding, in thousandths of the font size, and a code without a glyph has width 0.
 */
#include "content/StandardFontWidths.h"

#include <gtest/gtest.h>

namespace
{

TEST(StandardFontWidthsTest, WidthsSitAtTheBuiltInEncodingsCodes)
{
    struct Case {
        const char *font;
        int code;
        int width;
    };
    const Case cases[] = {
        {"Helvetica", 'A', 667},       {"Helvetica", ' ', 278},
        {"Helvetica", 0x27, 222}, // quoteright in the standard encoding
        {"Helvetica", 0xA9, 191}, // quotesingle
        {"Helvetica", 0x80, 0},   // no glyph
        {"Times-Roman", 'a', 444},     {"Times-Bold", 'W', 1000},
        {"Courier-Oblique", 'i', 600}, {"Symbol", 'a', 631},                  // alpha
        {"ZapfDingbats", 0x21, 974},   {"Helvetica-BoldOblique", 0xE1, 1000}, // AE
    };
    for (const Case &c : cases) {
        const StandardFontMetrics *font = findStandardFont(c.font);
        ASSERT_NE(font, nullptr) << c.font;
        EXPECT_EQ(font->widths[c.code], c.width) << c.font << " " << c.code;
    }
    EXPECT_EQ(findStandardFont("Symbol")->ascent, 1010);
    EXPECT_EQ(findStandardFont("ZapfDingbats")->descent, -143);
    // Names must match exactly: a similar font or a different case gives null, so callers have to
    // check the result.
    EXPECT_EQ(findStandardFont("Arial"), nullptr);
    EXPECT_EQ(findStandardFont("helvetica"), nullptr);
}

} // namespace
