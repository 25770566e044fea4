#include "content/ContentInterpreter.h"

#include "ContentFixtures.h"
#include "content/PageResources.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

// A small document: a 4 x 2 image /Im1, a stencil mask /Mask, a Helvetica font
// /F1, and whatever forms a test adds to the XObject resources.
class ContentInterpreterTest : public ::testing::Test
{
  protected:
    ContentInterpreterTest()
    {
        image = doc.addStream("<< /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray >>", "");
        mask = doc.addStream("<< /Subtype /Image /Width 1 /Height 1 /ImageMask true >>", "");
        font = doc.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    }

    std::string standardXObjects() const { return "/Im1 " + ref(image) + " /Mask " + ref(mask); }

    PageResources resources(const std::string &moreXObjects = "")
    {
        PageResources found;
        found.xobjects = doc.dictionary("<< " + standardXObjects() + " " + moreXObjects + " >>");
        found.fonts = doc.dictionary("<< /F1 " + ref(font) + " >>");
        return found;
    }

    // A form XObject drawing content with the standard resources plus more.
    int addForm(const std::string &content, const std::string &moreXObjects = "")
    {
        return doc.addStream("<< /Subtype /Form /Resources << /XObject << " + standardXObjects() + " " +
                                 moreXObjects + " >> >> >>",
                             content);
    }

    void run(const std::string &content, const PageResources &found, bool withWords = false)
    {
        runObject(doc.stream("<< >>", content), found, withWords);
    }
    void run(const std::string &content) { run(content, resources()); }
    void runObject(PDFXObject *content, const PageResources &found, bool withWords = false)
    {
        interpretContent(&doc.file, content, found.fonts, found.xobjects, found.colorSpaces, ctm, texts, arts,
                         images, withWords ? &words : nullptr);
    }

    void expectMatrix(const double (&expected)[6], const std::string &label) const
    {
        for (int i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(ctm[i], expected[i]) << label << " entry " << i;
    }

    std::vector<std::string> wordTexts() const
    {
        std::vector<std::string> found;
        for (int32_t i = 0; i < words.count(); ++i)
            found.push_back(words.at(i)->text);
        return found;
    }

    FixtureFile doc;
    int image = 0;
    int mask = 0;
    int font = 0;
    double ctm[6] = {1, 0, 0, 1, 0, 0};
    xmlTextArray texts;
    xmlArtArray arts;
    xmlImageArray images;
    xmlWordArray words;
};

const std::string repeated(const std::string &text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

TEST_F(ContentInterpreterTest, MatrixAndSaveStack)
{
    struct Case {
        const char *label;
        std::string content;
        double expected[6];
    };
    const Case cases[] = {
        {"cm between q and Q", "q 2 0 0 2 10 10 cm Q", {1, 0, 0, 1, 0, 0}},
        {"cm alone", "2 0 0 2 10 10 cm", {2, 0, 0, 2, 10, 10}},
        {"cm after cm", "2 0 0 2 10 10 cm 1 0 0 1 5 0 cm", {2, 0, 0, 2, 20, 10}},
        {"q inside a text object is ignored", "BT q ET 2 0 0 2 0 0 cm Q", {2, 0, 0, 2, 0, 0}},
        {"unbalanced Q", "Q Q 2 0 0 2 0 0 cm", {2, 0, 0, 2, 0, 0}},
        {"missing operands read as 0", "cm", {0, 0, 0, 0, 0, 0}},
        {"non-numbers read as 0", "a b c d (3) x cm", {0, 0, 0, 0, 0, 0}},
        {"saves beyond the stack pair with their restores",
         repeated("q ", 250) + "2 0 0 2 0 0 cm " + repeated("Q ", 250),
         {1, 0, 0, 1, 0, 0}},
        {"a restore of a save beyond the stack restores nothing",
         repeated("q ", 250) + "2 0 0 2 0 0 cm Q",
         {2, 0, 0, 2, 0, 0}},
    };
    for (const Case &c : cases) {
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        std::copy(identity, identity + 6, ctm);
        run(c.content);
        expectMatrix(c.expected, c.label);
    }
}

TEST_F(ContentInterpreterTest, PaintingRecordsArts)
{
    struct Case {
        const char *op;
        bool stroke;
        bool fill;
    };
    const Case cases[] = {
        {"S", true, false},  {"s", true, false},  {"f", false, true},  {"F", false, true},
        {"f*", false, true}, {"F*", false, true}, {"B", true, true},   {"b", true, true},
        {"B*", true, true},  {"b*", true, true},  {"n", false, false}, {"sh", false, false},
    };
    for (const Case &c : cases) {
        arts.clear(true);
        run(std::string("0 0 m 1 1 l ") + c.op);
        if (!c.stroke && !c.fill) {
            EXPECT_EQ(arts.count(), 0) << c.op;
            continue;
        }
        ASSERT_EQ(arts.count(), 1) << c.op;
        EXPECT_EQ(arts.at(0)->stroke != nullptr, c.stroke) << c.op;
        EXPECT_EQ(arts.at(0)->fill != nullptr, c.fill) << c.op;
    }
}

TEST_F(ContentInterpreterTest, PaintsCarryColoursAndScaledWidth)
{
    // Colours are not saved by q: the green set inside q/Q survives Q. The
    // stroke width is the line width scaled by the root of the area factor.
    run("1 0 0 rg q 0 1 0 rg Q 2 0 0 2 0 0 cm 3 w 0.5 G 0 0 m 1 1 l B");
    ASSERT_EQ(arts.count(), 1);
    const xmlArt &art = *arts.at(0);
    ASSERT_NE(art.fill, nullptr);
    EXPECT_EQ(art.fill->kind, COLORSPACE_DEVICERGB);
    EXPECT_EQ(art.fill->values[0], 0.0);
    EXPECT_EQ(art.fill->values[1], 1.0);
    ASSERT_NE(art.stroke, nullptr);
    EXPECT_DOUBLE_EQ(art.stroke->width, 6.0);
    EXPECT_EQ(art.stroke->color.kind, COLORSPACE_DEVICEGRAY);
    EXPECT_EQ(art.stroke->color.values[0], 0.5);

    // Before any colour operator both colours are gray 1 and the width is 1.
    arts.clear(true);
    std::fill(ctm, ctm + 6, 0.0);
    ctm[0] = ctm[3] = 1.0;
    run("0 0 m 1 1 l b 0 0 m 1 1 l b");
    ASSERT_EQ(arts.count(), 1); // the repeat is dropped
    EXPECT_EQ(arts.at(0)->fill->values[0], 1.0);
    EXPECT_EQ(arts.at(0)->stroke->color.values[0], 1.0);
    EXPECT_DOUBLE_EQ(arts.at(0)->stroke->width, 1.0);
}

TEST_F(ContentInterpreterTest, TintTransformAppliesOnlyInItsSeparation)
{
    // A spot colour turns its tint into CMYK alternate values; once rg has
    // left the space, sc sets plain RGB values without alternates.
    PageResources found = resources();
    found.colorSpaces =
        doc.dictionary("<< /CS0 [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
                       "/C0 [0 0 0 0] /C1 [1 0.5 0 0] /N 1 >>] >>");
    run("/CS0 cs 0.5 scn 0 0 m 1 1 l f 1 0 0 rg 0.2 0.3 0.4 sc 0 0 m 1 1 l f", found);
    ASSERT_EQ(arts.count(), 2);
    const xmlColor &spot = *arts.at(0)->fill;
    EXPECT_EQ(spot.kind, COLORSPACE_SEPARATION);
    ASSERT_EQ(spot.alternateComponentCount, 4);
    EXPECT_DOUBLE_EQ(spot.alternateValues[0], 0.5);
    EXPECT_DOUBLE_EQ(spot.alternateValues[1], 0.25);
    const xmlColor &rgb = *arts.at(1)->fill;
    EXPECT_EQ(rgb.kind, COLORSPACE_DEVICERGB);
    EXPECT_EQ(rgb.alternateComponentCount, 0);
    EXPECT_DOUBLE_EQ(rgb.values[2], 0.4);
}

TEST_F(ContentInterpreterTest, TextSizesAndPaints)
{
    struct Case {
        const char *label;
        std::string content;
        double size;
        bool fill;
        bool stroke;
    };
    const Case cases[] = {
        {"text matrix scales the size", "/F1 12 Tf 1 0 0 2 0 0 Tm (a) Tj", 24, true, false},
        {"one axis", "/F1 10 Tf 3 0 0 4 0 0 Tm (a) Tj", 40, true, false},
        {"both axes", "/F1 10 Tf 1 0 3 4 0 0 Tm (a) Tj", 50, true, false},
        {"two decimals", "/F1 1 Tf 1 0 1 1 0 0 Tm (a) Tj", 1.41, true, false},
        {"all-zero matrix keeps the scale", "/F1 12 Tf 1 0 0 2 0 0 Tm 0 0 0 0 0 0 Tm (a) Tj", 24, true,
         false},
        {"before any Tf", "(a) Tj", 1, true, false},
        {"stroke mode", "/F1 8 Tf 1 Tr (a) Tj", 8, false, true},
        {"fill and stroke mode", "/F1 8 Tf 2 Tr [(a)] TJ", 8, true, true},
        {"invisible mode", "/F1 8 Tf 3 Tr (a) Tj", 8, false, false},
        {"fill and clip mode", "/F1 8 Tf 4 Tr (a) Tj", 8, true, false},
        {"stroke and clip mode", "/F1 8 Tf 5 Tr (a) Tj", 8, false, true},
        {"fill, stroke and clip mode", "/F1 8 Tf 6 Tr (a) Tj", 8, true, true},
        {"clip only mode", "/F1 8 Tf 7 Tr (a) Tj", 8, false, false},
        {"operand glued to the operator", "/F1 9 Tf (a)Tj", 9, true, false},
    };
    for (const Case &c : cases) {
        texts.clear(true);
        run("BT " + c.content + " ET");
        ASSERT_EQ(texts.count(), 1) << c.label;
        const xmlText &text = *texts.at(0);
        EXPECT_NEAR(text.size, c.size, 1e-12) << c.label;
        EXPECT_EQ(text.fill != nullptr, c.fill) << c.label;
        EXPECT_EQ(text.stroke != nullptr, c.stroke) << c.label;
    }
    // The run's font is found by its decoded name.
    texts.clear(true);
    run("BT /F#31 12 Tf (a) Tj (b) Tj ET");
    ASSERT_EQ(texts.count(), 1);
    ASSERT_NE(texts.at(0)->font, nullptr);
    EXPECT_STREQ(texts.at(0)->font->name.get(), "Helvetica");
}

TEST_F(ContentInterpreterTest, TextOperandsAreGatheredForWords)
{
    run("BT /F1 10 Tf 1 0 0 1 0 100 Tm [(Hello World) -300 (again)] TJ (one  two) Tj T*(next line)Tj ET",
        resources(), true);
    EXPECT_EQ(wordTexts(),
              (std::vector<std::string>{"Hello", "World", "again", "one", "two", "next", "line"}));

    // Outside a text object nothing is gathered: the string's pieces are
    // tokens of their own and the show operator finds no string.
    words.clear(true);
    run("/F1 10 Tf (Hello World) Tj", resources(), true);
    EXPECT_EQ(words.count(), 0);
}

TEST_F(ContentInterpreterTest, LineMovesAndLeading)
{
    // Td moves without setting the leading, TD sets it to the negated move.
    run("BT /F1 10 Tf 14 TL 0 700 Td (a) Tj 0 -20 Td (b) Tj T* (c) Tj 0 -30 TD (d) Tj T* (e) Tj ET",
        resources(), true);
    ASSERT_EQ(words.count(), 5);
    const double tops[5] = {words.at(0)->top, words.at(1)->top, words.at(2)->top, words.at(3)->top,
                            words.at(4)->top};
    EXPECT_NEAR(tops[0] - tops[1], 20, 1e-9);
    EXPECT_NEAR(tops[1] - tops[2], 14, 1e-9);
    EXPECT_NEAR(tops[2] - tops[3], 30, 1e-9);
    EXPECT_NEAR(tops[3] - tops[4], 30, 1e-9);
}

TEST_F(ContentInterpreterTest, OverlongTextOperandDoesNotOverflow)
{
    std::string longArray = "[(";
    for (int i = 0; i < 6000; ++i)
        longArray += "word ";
    longArray += ")]";
    ASSERT_GT(longArray.size(), 16384u);
    run("BT /F1 10 Tf " + longArray + " TJ ET 10 0 0 10 0 0 cm /Im1 Do", resources(), true);
    EXPECT_EQ(texts.count(), 1);
    EXPECT_GT(words.count(), 0);
    EXPECT_EQ(images.count(), 1);
}

TEST_F(ContentInterpreterTest, ImagesWithFlatnessAndMaskColour)
{
    struct Case {
        const char *label;
        std::string content;
        double flatness;
    };
    const Case cases[] = {
        {"clip with segments", "0.5 i 0 0 m 1 0 l 1 1 l W n 10 0 0 10 0 0 cm /Im1 Do", 0.5},
        {"rectangle clip counts no segments", "0.5 i 0 0 1 1 re W n 10 0 0 10 0 0 cm /Im1 Do", -1},
        {"no clip", "0.5 i 0 0 m 1 0 l S 10 0 0 10 0 0 cm /Im1 Do", -1},
        {"clip undone by Q", "q 0.5 i 0 0 m 1 0 l W n Q 10 0 0 10 0 0 cm /Im1 Do", -1},
    };
    for (const Case &c : cases) {
        images.clear(true);
        std::fill(ctm, ctm + 6, 0.0);
        ctm[0] = ctm[3] = 1.0;
        run(c.content);
        ASSERT_EQ(images.count(), 1) << c.label;
        EXPECT_EQ(images.at(0)->flatness, c.flatness) << c.label;
        EXPECT_EQ(images.at(0)->width, 10.0) << c.label;
        EXPECT_EQ(images.at(0)->hres, 4 * 72 / 10.0) << c.label;
    }

    images.clear(true);
    run("/Mask Do 1 0 0 rg 2 0 0 2 0 0 cm /Mask Do");
    ASSERT_EQ(images.count(), 2);
    EXPECT_EQ(images.at(0)->color.kind, COLORSPACE_DEVICEGRAY);
    EXPECT_EQ(images.at(1)->color.kind, COLORSPACE_DEVICERGB);
    EXPECT_TRUE(images.at(1)->imageMask);
}

TEST_F(ContentInterpreterTest, CompactContentAndCommentsKeepTheirOperators)
{
    // Delimiters end tokens, strings are whole tokens and comments are skipped,
    // so neither a missing space nor an operator name inside a string or a
    // comment changes what is drawn.
    const std::string contents[] = {
        "q 10 0 0 10 0 0 cm/Im1 Do Q",
        "q 10 0 0 10 0 0 cm %/Im1 Do 2 0 0 2 0 0 cm\n/Im1 Do Q",
        "q 10 0 0 10 0 0 cm BT (0 0 0 0 0 0 cm) Tj [(a cm)] TJ ET /Im1 Do Q",
        std::string("q 10 0 0 10 0 0 cm\0/Im1 Do Q", 28),
    };
    for (const std::string &content : contents) {
        for (const bool withWords : {true, false}) {
            images.clear(true);
            run(content, resources(), withWords);
            ASSERT_EQ(images.count(), 1) << content;
            EXPECT_EQ(images.at(0)->width, 10.0) << content;
        }
    }
}

TEST_F(ContentInterpreterTest, DegeneratePlacementsAndBadDoOperands)
{
    // A matrix without a bottom edge, a Do without a name, an unknown name, a
    // name that is not a resource of the right kind.
    run("0 0 0 5 0 0 cm /Im1 Do Do /Nothing Do /F1 Do");
    ASSERT_EQ(images.count(), 1);
    EXPECT_EQ(images.at(0)->width, 0.0);
    EXPECT_EQ(images.at(0)->height, 0.0);
    EXPECT_EQ(images.at(0)->hres, 0.0);
    EXPECT_EQ(images.at(0)->rotate, 0.0);
}

TEST_F(ContentInterpreterTest, FormsStartFromTheCallersMatrix)
{
    // A form draws under the matrix in force at its Do; a cm it leaves
    // undone ends with the form and does not reach what the page draws next.
    const int scaling = addForm("2 0 0 2 0 0 cm /Im1 Do");
    const int drawing = addForm("q 3 0 0 3 0 0 cm /Im1 Do Q 1 0 0 rg 0 0 m 1 1 l f");
    run("/Fm1 Do 10 0 0 10 0 0 cm /Im1 Do /Fm2 Do 0 0 m 1 1 l f",
        resources("/Fm1 " + ref(scaling) + " /Fm2 " + ref(drawing)));
    const double scaled[6] = {10, 0, 0, 10, 0, 0};
    expectMatrix(scaled, "after the forms");
    ASSERT_EQ(images.count(), 3);
    EXPECT_EQ(images.at(0)->width, 2.0);
    EXPECT_EQ(images.at(1)->width, 10.0);
    EXPECT_EQ(images.at(2)->width, 30.0);
    // The form's red fill does not leak back: the page still fills in gray.
    ASSERT_EQ(arts.count(), 2);
    EXPECT_EQ(arts.at(0)->fill->kind, COLORSPACE_DEVICERGB);
    EXPECT_EQ(arts.at(1)->fill->kind, COLORSPACE_DEVICEGRAY);
}

TEST_F(ContentInterpreterTest, FormsWithoutResourcesAndWithAMatrix)
{
    // A form without /Resources draws with the resources of the content that
    // draws it; a form's /Matrix applies to what it draws, and only there.
    const int bare = doc.addStream("<< /Subtype /Form /Matrix [2 0 0 3 5 5] >>", "/Im1 Do");
    const int nested = doc.addStream("<< /Subtype /Form /Matrix [1 0 0 1 0 0] >>", "4 0 0 4 0 0 cm /Fm1 Do");
    const int badMatrix = doc.addStream("<< /Subtype /Form /Matrix [1 0 0 /x 0 0] >>", "/Mask Do");
    run("/Fm1 Do /Fm2 Do /Fm3 Do 10 0 0 10 0 0 cm /Mask Do",
        resources("/Fm1 " + ref(bare) + " /Fm2 " + ref(nested) + " /Fm3 " + ref(badMatrix)));
    ASSERT_EQ(images.count(), 4);
    EXPECT_EQ(images.at(0)->width, 2.0);
    EXPECT_EQ(images.at(0)->height, 3.0);
    EXPECT_EQ(images.at(0)->x, 5.0);
    // Nested: the inner form's matrix under the outer form's cm.
    EXPECT_EQ(images.at(1)->width, 8.0);
    EXPECT_EQ(images.at(1)->height, 12.0);
    // A matrix that is not six numbers is left out.
    EXPECT_EQ(images.at(2)->width, 1.0);
    EXPECT_EQ(images.at(3)->width, 10.0);
}

TEST_F(ContentInterpreterTest, FormsWithTheirOwnImageUnderOneName)
{
    // Two forms each name their own image /Im1; a third names the page's.
    // Each distinct XObject is listed once, whatever name it is drawn by.
    const int other = doc.addStream("<< /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray >>", "");
    const int first = addForm("q 10 0 0 10 0 0 cm /Im1 Do Q");
    const int second =
        doc.addStream("<< /Subtype /Form /Resources << /XObject << /Im1 " + ref(other) + " >> >> >>",
                      "q 10 0 0 10 0 0 cm /Im1 Do Q");
    const int third = addForm("q 10 0 0 10 0 0 cm /Im1 Do Q");
    run("/Fm1 Do /Fm2 Do /Fm3 Do",
        resources("/Fm1 " + ref(first) + " /Fm2 " + ref(second) + " /Fm3 " + ref(third)));
    ASSERT_EQ(images.count(), 2);
    EXPECT_EQ(images.at(0)->stream, doc.streamObject(image));
    EXPECT_EQ(images.at(1)->stream, doc.streamObject(other));
}

TEST_F(ContentInterpreterTest, FormsThatDrawThemselvesEnd)
{
    // Fm1 draws itself; Fm2 and Fm3 draw each other. Each draws the image
    // once per level before recursing.
    const int self = doc.reserve();
    doc.setStream(self,
                  "<< /Subtype /Form /Resources << /XObject << /Im1 " + ref(image) + " /Fm1 " + ref(self) +
                      " >> >> >>",
                  "2 0 0 2 0 0 cm /Im1 Do /Fm1 Do");
    const int second = doc.reserve();
    const int third = addForm("/Fm2 Do", "/Fm2 " + ref(second));
    doc.setStream(second, "<< /Subtype /Form /Resources << /XObject << /Fm3 " + ref(third) + " >> >> >>",
                  "/Fm3 Do");
    run("/Fm1 Do /Fm2 Do", resources("/Fm1 " + ref(self) + " /Fm2 " + ref(second)));
    // The self-drawing form ran once: one doubling, one image.
    ASSERT_EQ(images.count(), 1);
    EXPECT_EQ(images.at(0)->width, 2.0);
}

TEST_F(ContentInterpreterTest, FormsThatMultiplyTheirWorkEnd)
{
    // Each form draws the next one twice: 2^40 runs if nothing stopped it.
    int next = addForm("/Im1 Do");
    for (int level = 0; level < 40; ++level)
        next = addForm("/Fx Do /Fx Do", "/Fx " + ref(next));
    const auto started = std::chrono::steady_clock::now();
    run("/Fx Do", resources("/Fx " + ref(next)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_EQ(images.count(), 0); // 32 levels deep is as far as forms go
}

TEST_F(ContentInterpreterTest, ContentArrays)
{
    // A token may run across two streams.
    const int first = doc.addStream("<< >>", "0 0 m 1 1 l 1 0 0 r");
    const int second = doc.addStream("<< >>", "g f");
    runObject(doc.value("[" + ref(first) + " " + ref(second) + "]"), resources());
    ASSERT_EQ(arts.count(), 1);
    EXPECT_EQ(arts.at(0)->fill->kind, COLORSPACE_DEVICERGB);

    const int bitmap = doc.addStream("<< /Filter /NoSuchFilter >>", "1234");
    // Parts that add nothing leave the first part's path unpainted.
    const std::string spoilers[] = {"[" + ref(first) + " 5]", "[" + ref(first) + " 999 0 R]",
                                    "[" + ref(first) + " " + ref(bitmap) + "]", "[[" + ref(first) + "]]"};
    for (const std::string &content : spoilers) {
        arts.clear(true);
        runObject(doc.value(content), resources());
        EXPECT_EQ(arts.count(), 0) << content;
    }
    // A single stream holding a bitmap handle, or content of another kind.
    runObject(doc.streamObject(bitmap), resources());
    runObject(doc.value("(0 0 m 1 1 l f)"), resources());
    runObject(nullptr, resources());
    EXPECT_EQ(arts.count(), 0);
    // An empty part is just empty.
    const int empty = doc.addStream("<< >>", "");
    runObject(doc.value("[" + ref(empty) + " " + ref(second) + "]"), resources());
    EXPECT_EQ(arts.count(), 1);

    // A part that is no stream or cannot be decoded hides none of the others.
    const int drawing = doc.addStream("<< >>", "q 10 0 0 10 0 0 cm /Im1 Do Q");
    const int damaged = doc.addStream("<< /Filter /FlateDecode >>", "not deflated");
    for (const std::string &first : {ref(damaged), ref(bitmap), std::string("5"), std::string("999 0 R")}) {
        images.clear(true);
        runObject(doc.value("[" + first + " " + ref(drawing) + "]"), resources());
        EXPECT_EQ(images.count(), 1) << first;
    }
}

TEST_F(ContentInterpreterTest, MalformedContentRunsToTheEnd)
{
    // Broken operands and operators in front of a well-formed tail: the tail
    // is still read, so the image it draws is recorded, with or without words.
    const std::string malformed[] = {
        "BT ] ] ) ) TJ Tj ET",
        "/ Tf Tf Tf Tr Tm TD Td T* Do cs CS sc scn SC SCN",
        "Q Q Q ET ET q q 1 2 cm 1 2 3 4 5 6 7 8 9 cm Q Q",
        "ID x EI",
        std::string("\xff\xfe\x80 q \x01Q", 9),
    };
    const std::string tail = "\nq 10 0 0 10 0 0 cm /Im1 Do Q";
    for (const std::string &content : malformed) {
        for (const bool withWords : {true, false}) {
            images.clear(true);
            run(content + tail, resources(), withWords);
            ASSERT_EQ(images.count(), 1) << content << (withWords ? " with words" : "");
            EXPECT_EQ(images.at(0)->width, 10.0) << content;
        }
    }
    // Operands left open at the end of the content take everything after them.
    const std::string unfinished[] = {
        "BT [(unterminated array ET /Im1 Do",
        "BT (unterminated string \\",
        "<< /Dict [ (x",
        "BT T*( ( ( ( Tj ET",
        "BI /W 1 /H 1 ID",
    };
    for (const std::string &content : unfinished) {
        run(content, resources(), true);
        run(content, resources(), false);
    }
}

TEST_F(ContentInterpreterTest, LargeContent)
{
    // About 1.5 MB of paths, text and saves, then one image at the very end.
    std::string content;
    while (content.size() < (size_t{3} << 19))
        content += "q 1 0 0 1 5 5 cm 0 0 m 10 10 l S Q BT /F1 9 Tf 0 -12 Td (line of text) Tj ET\n";
    content += "20 0 0 20 0 0 cm /Im1 Do";
    run(content, resources(), true);
    ASSERT_EQ(images.count(), 1);
    EXPECT_EQ(images.at(0)->width, 20.0);
    EXPECT_EQ(arts.count(), 1);
    EXPECT_EQ(texts.count(), 1);
}

} // namespace

namespace
{

// The same run over values read from a file, whose stream bytes are loaded,
// released and loaded again on demand.
TEST(ContentInterpreterFileTest, ParsedDocumentWithRepeatedContentPart)
{
    PdfBuilder pdf;
    const int image =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8",
                      std::string(64, '\x80'));
    const int form =
        pdf.addStream("/Type /XObject /Subtype /Form /Resources << /XObject << /Im1 " + ref(image) + " >> >>",
                      "2 0 0 2 0 0 cm /Im1 Do");
    const int scale = pdf.addStream("", "q 10 0 0 10 0 0 cm\n");
    const int draw = pdf.addStream("", "/Fm1 Do Q\n");
    pdf.setRoot(pdf.addObject("<< /Type /Catalog >>"));
    const int contents =
        pdf.addObject("[" + ref(scale) + " " + ref(draw) + " " + ref(scale) + " " + ref(draw) + "]");
    const int xobjects = pdf.addObject("<< /Fm1 " + ref(form) + " /Im1 " + ref(image) + " >>");
    TempDir dir;
    pdf.writeTo(dir.file("doc.pdf"));

    PDFXFile file;
    ASSERT_EQ(file.open(dir.file("doc.pdf").c_str()), 0);
    double ctm[6] = {1, 0, 0, 1, 0, 0};
    xmlTextArray texts;
    xmlArtArray arts;
    xmlImageArray images;
    xmlWordArray words;
    interpretContent(&file, file.getObject(contents), nullptr,
                     static_cast<PDFXDictionary *>(file.getObject(xobjects)), nullptr, ctm, texts, arts,
                     images, &words);
    ASSERT_EQ(images.count(), 1);
    EXPECT_EQ(images.at(0)->width, 20.0);
    EXPECT_EQ(images.at(0)->hres, 8 * 72 / 20.0);
    EXPECT_EQ(images.at(0)->stream, file.getObject(image));
    EXPECT_EQ(ctm[0], 1.0);
}

} // namespace
