/*
 * Looks up fonts by resource name in a small hand-built font dictionary and checks the name,
 * style, type and embedding that findFont reports. The result comes back as an owned xmlFont,
 * while the style goes into a buffer of the caller. A second test fixes which fields make two
 * xmlFont objects equal.
 */
#include "content/FontLookup.h"

#include "PdfValues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{

using pv::arr;
using pv::dict;
using pv::name;
using pv::num;
using pv::ref;

TEST(FontLookupTest, FindsNameStyleTypeAndEmbedding)
{
    pv::Document doc;
    // The composite font /F2 reaches this descendant by reference, so findFont needs the document
    // to resolve it. Type and embedding are then taken from here, which is why /F2 is expected as
    // CIDFontType2 and not Type0.
    doc.set(5, dict({{"/Subtype", name("/CIDFontType2")},
                     {"/FontDescriptor", dict({{"/FontFile2", pv::stream({}, "")}})}}));
    std::unique_ptr<PDFXDictionary> fonts(dict({
        {"/F1", dict({{"/Subtype", name("/TrueType")}, {"/BaseFont", name("/Arial,BoldItalic")}})},
        {"/F2", dict({{"/Subtype", name("/Type0")},
                      {"/BaseFont", name("/Gothic")},
                      {"/DescendantFonts", arr({ref(5)})}})},
        {"/F3", dict({{"/Subtype", name("/Type1")},
                      {"/BaseFont", name("/Times-Roman")},
                      {"/FontDescriptor", dict({{"/FontFile3", pv::stream({}, "")}})}})},
        {"/F4", dict({})},
        {"/F5", num(3)},
    }));
    struct Case {
        const char *fontName;
        const char *name;
        const char *style;
        const char *type;
        bool embedded;
    };
    const Case cases[] = {
        {"/F1", "Arial", "BoldItalic", "TrueType", false},
        {"/F2", "Gothic", "", "CIDFontType2", true},
        {"/F3", "Times-Roman", "", "Type1", true},
        // Without /BaseFont the resource name stands in.
        {"/F4", "F4", "", nullptr, false},
    };
    for (const Case &c : cases) {
        // Starts out filled to prove that a font without a comma in its name clears the style
        // instead of leaving the earlier text.
        char style[256] = "previous";
        const std::unique_ptr<xmlFont> font = findFont(&doc, fonts.get(), c.fontName, style, sizeof style);
        ASSERT_NE(font, nullptr) << c.fontName;
        EXPECT_STREQ(font->name.get(), c.name);
        EXPECT_STREQ(style, c.style);
        if (c.type == nullptr)
            EXPECT_EQ(font->type, nullptr);
        else
            EXPECT_STREQ(font->type.get(), c.type);
        EXPECT_EQ(font->embedded, c.embedded) << c.fontName;
    }

    // /F5 exists but is a number, and /F9 is absent. Both give null and leave the style buffer as
    // it was.
    for (const char *missing : {"/F5", "/F9"}) {
        char style[8] = "kept";
        EXPECT_EQ(findFont(&doc, fonts.get(), missing, style, sizeof style), nullptr);
        EXPECT_STREQ(style, "kept");
    }
    EXPECT_EQ(findFont(&doc, nullptr, "/F1", nullptr, 0), nullptr);

    // A style longer than the buffer is cut.
    char small[5];
    ASSERT_NE(findFont(&doc, fonts.get(), "/F1", small, sizeof small), nullptr);
    EXPECT_STREQ(small, "Bold");
}

TEST(FontLookupTest, FontEquality)
{
    // Two missing types count as equal, but a missing type differs from a given one. The last two
    // checks change the embedding and then the name alone.
    EXPECT_TRUE(xmlFont("Arial", "TrueType", false).equals(xmlFont("Arial", "TrueType", false)));
    EXPECT_TRUE(xmlFont("Arial", nullptr, false).equals(xmlFont("Arial", nullptr, false)));
    EXPECT_FALSE(xmlFont("Arial", nullptr, false).equals(xmlFont("Arial", "TrueType", false)));
    EXPECT_FALSE(xmlFont("Arial", "TrueType", true).equals(xmlFont("Arial", "TrueType", false)));
    EXPECT_FALSE(xmlFont("Arial", "TrueType", false).equals(xmlFont("Times", "TrueType", false)));
}

} // namespace
