/*
 * Checks how textState turns text-showing operands into words with page boxes, and how fonts,
 * spacings and matrices shape them. The fixture's show passes an operand to the state and copies
 * the resulting words into Box values. The state lives through a whole test: showing text advances
 * textMatrix, and fonts and spacings stay set. Steps therefore build on the ones before them, and
 * beginText is called where a step needs to start at the origin again.
 */
#include "content/textState.h"

#include "PdfValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using pv::arr;
using pv::dict;
using pv::name;
using pv::num;
using pv::nums;

// With this matrix page coordinates equal text space coordinates, so expected boxes can be worked
// out from glyph widths alone.
const double identity[6] = {1, 0, 0, 1, 0, 0};

// The y axis points up, so top is the larger value: 7.18 against -2.07 for Helvetica at size 10.
struct Box {
    std::string text;
    double left, top, right, bottom;
};

class TextStateTest : public ::testing::Test
{
  protected:
    TextStateTest() : state(&doc)
    {
        // There is no /Widths here, so the widths, ascent and descent come from the built-in
        // metrics found by /BaseFont.
        helvetica.reset(dict(
            {{"/Type", name("/Font")}, {"/Subtype", name("/Type1")}, {"/BaseFont", name("/Helvetica")}}));
    }

    std::vector<Box> show(const std::string &operand, const double *ctm = identity)
    {
        // The word array ends with this call, so the boxes keep copies of the values.
        xmlWordArray words;
        if (operand[0] == '[')
            state.showArray(operand.c_str(), ctm, &words);
        else
            state.showString(operand.c_str(), ctm, &words);
        std::vector<Box> boxes;
        for (int32_t i = 0; i < words.count(); ++i) {
            const xmlWord *w = words.at(i);
            boxes.push_back({w->text, w->left, w->top, w->right, w->bottom});
        }
        return boxes;
    }

    // Members are built in the order of their declaration, so doc has to stand before state, which
    // takes its address in the constructor.
    pv::Document doc;
    textState state;
    std::unique_ptr<PDFXObject> helvetica;
};

// The edges are sums of rounded products, so they are compared with a small tolerance rather than
// exactly.
void expectBox(const Box &box, const std::string &text, double left, double top, double right, double bottom)
{
    EXPECT_EQ(box.text, text);
    EXPECT_NEAR(box.left, left, 1e-9) << text;
    EXPECT_NEAR(box.top, top, 1e-9) << text;
    EXPECT_NEAR(box.right, right, 1e-9) << text;
    EXPECT_NEAR(box.bottom, bottom, 1e-9) << text;
}

TEST_F(TextStateTest, SpacesSplitWordsAndAdvanceWithTheSpacings)
{
    state.setFont(helvetica.get(), 10);
    state.setCharSpacing(1);
    state.setWordSpacing(2);
    const std::vector<Box> words = show("(AB C)");
    ASSERT_EQ(words.size(), 2u);
    // A and B are 667 each, plus the character spacing per byte.
    const double ab = (0.667 + 0.667 + 2 * 1 / 10.0) * 10;
    expectBox(words[0], "AB", 0, 7.18, ab, -2.07);
    // The space: 278 thousandths plus both spacings.
    const double space = 0.278 * 10 + 1 + 2;
    // C starts at 15.34 + 5.78 = 21.12 and ends at 21.12 + 8.22 = 29.34, where the text matrix is
    // left for the next string.
    const double c = (0.722 + 0.1) * 10;
    expectBox(words[1], "C", ab + space, 7.18, ab + space + c, -2.07);
    EXPECT_NEAR(state.textMatrix[4], ab + space + c, 1e-9);
}

TEST_F(TextStateTest, ArraysKernInsideWordsAndBreakAtLargeGaps)
{
    state.setFont(helvetica.get(), 10);
    std::vector<Box> words = show("[(Hel) -30 (lo) -250 (World)]");
    ASSERT_EQ(words.size(), 2u);
    // Array numbers are thousandths of the font size and are subtracted, so -30 widens the word by
    // 0.3 to 23.08 without splitting it. The -250 leaves a gap of 2.5, which is large enough to
    // start a new word at 25.58.
    const double hello = (0.722 + 0.556 + 0.222 + 0.222 + 0.556 + 0.03) * 10;
    expectBox(words[0], "Hello", 0, 7.18, hello, -2.07);
    const double worldLeft = hello + 0.25 * 10;
    EXPECT_NEAR(words[1].left, worldLeft, 1e-9);
    EXPECT_EQ(words[1].text, "World");

    state.beginText();
    words = show("[(A) 120 (B)]");
    ASSERT_EQ(words.size(), 1u);
    // A positive number pulls B back over A: 13.34 - 1.2 = 12.14.
    expectBox(words[0], "AB", 0, 7.18, (0.667 * 2 - 0.12) * 10, -2.07);

    // A gap before any text only moves the start of the word; hex strings add nothing.
    state.beginText();
    words = show("[-500 <4142> (C)]");
    ASSERT_EQ(words.size(), 1u);
    // The gap of 5 counts in the box: the left edge stays at 0 and the right one is 5 + 7.22 =
    // 12.22.
    expectBox(words[0], "C", 0, 7.18, (0.722 + 0.5) * 10, -2.07);
    EXPECT_TRUE(show("<4142>").empty());
}

TEST_F(TextStateTest, EscapesAndNesting)
{
    state.setFont(helvetica.get(), 10);
    struct Case {
        const char *operand;
        std::vector<std::string> words;
    };
    // A plain space splits words, but one written as \040 stays inside its word. \1012 is octal
    // 101, an A, followed by the digit 2. An unknown escape keeps its backslash, while a backslash
    // at the very end is dropped. Strings of an array join into one word unless a large gap lies
    // between them, and an unterminated string takes in the closing bracket.
    const Case cases[] = {
        {"(a\\040b)", {"a b"}},
        {"(a b)", {"a", "b"}},
        {"(x\\(y\\)z)", {"x(y)z"}},
        {"(p(q)r)", {"p(q)r"}},
        {"(\\101\\1012)", {"AA2"}},
        {"(a\\nb)", {"a\nb"}},
        {"(a\\\n\nb)", {"ab"}},
        {"(a\\qb)", {"a\\qb"}},
        {"(\\0)", {std::string(1, '\0')}},
        {"(unterminated", {"unterminated"}},
        {"(trailing\\", {"trailing"}},
        {"[(one) (two) -300 (three]", {"onetwo", "three]"}},
        {"[(a", {"a"}},
    };
    for (const Case &c : cases) {
        const std::vector<Box> words = show(c.operand);
        ASSERT_EQ(words.size(), c.words.size()) << c.operand;
        for (size_t i = 0; i < words.size(); ++i)
            EXPECT_EQ(words[i].text, c.words[i]) << c.operand;
    }
}

TEST_F(TextStateTest, RiseScalingAndMatrices)
{
    state.setFont(helvetica.get(), 10);
    state.setRise(5);
    std::vector<Box> words = show("(A)");
    ASSERT_EQ(words.size(), 1u);
    // The rise shifts both the top and the bottom edge and leaves the width alone.
    expectBox(words[0], "A", 0, 7.18 + 5, 6.67, -2.07 + 5);

    state.setRise(0);
    state.beginText();
    state.setHorizontalScaling(50);
    words = show("(AB)");
    ASSERT_EQ(words.size(), 1u);
    EXPECT_NEAR(words[0].right, 13.34 * 0.5, 1e-9);
    // The advance is the full width.
    EXPECT_NEAR(state.textMatrix[4], 13.34, 1e-9);

    // Text matrix and CTM: scaled by 2 in text space, moved by (100, 200) on the page.
    state.setHorizontalScaling(100);
    state.setTextMatrix(2, 0, 0, 2, 10, 20);
    const double ctm[6] = {1, 0, 0, 1, 100, 200};
    words = show("(A)", ctm);
    ASSERT_EQ(words.size(), 1u);
    // The origin (10, 20) of the text matrix moves to (110, 220) on the page. Its factor 2 doubles
    // the ascent to 14.36, the descent to 4.14 and the width to 13.34.
    expectBox(words[0], "A", 110, 220 + 14.36, 110 + 13.34, 220 - 4.14);

    state.setTextMatrix(2, 0, 0, 2, 0, 0);
    state.moveText(10, 20);
    // Offsets pass through the scale of 2, so (10, 20) moves the line to (20, 40). The next move
    // of -7 sets the leading to 7 and lowers y by 14 to 26; nextLine repeats that step and reaches
    // 12.
    EXPECT_EQ(state.lineMatrix[4], 20);
    EXPECT_EQ(state.textMatrix[5], 40);
    state.moveTextSetLeading(0, -7);
    EXPECT_EQ(state.leading, 7);
    EXPECT_EQ(state.textMatrix[5], 26);
    state.nextLine();
    EXPECT_EQ(state.textMatrix[5], 12);
    EXPECT_EQ(state.textMatrix[4], 20);
}

// One state takes the fonts in turn, and several expectations rest on what an earlier font left
// behind, so the order of the steps matters.
TEST_F(TextStateTest, FontWidthTables)
{
    std::unique_ptr<PDFXObject> font(
        dict({{"/Subtype", name("/TrueType")},
              {"/FirstChar", num(65)},
              {"/LastChar", num(67)},
              {"/Widths", arr({num(500), name("/x"), num(700)})},
              {"/FontDescriptor",
               dict({{"/Ascent", num(800)}, {"/Descent", num(-200)}, {"/MissingWidth", num(250)}})}}));
    state.setFont(font.get(), 10);
    // The table is indexed by code minus /FirstChar and holds thousandths: code 65 reads 500,
    // which gives 0.5.
    EXPECT_DOUBLE_EQ(state.glyphWidth(65), 0.5);
    EXPECT_DOUBLE_EQ(state.glyphWidth(66), 0.25); // not a number
    EXPECT_DOUBLE_EQ(state.glyphWidth(67), 0.7);
    EXPECT_DOUBLE_EQ(state.glyphWidth(68), 0.25); // outside the table
    EXPECT_DOUBLE_EQ(state.ascent, 0.8);
    EXPECT_DOUBLE_EQ(state.descent, -0.2);

    // An unsupported subtype keeps the metrics but drops the tables.
    std::unique_ptr<PDFXObject> type0(dict({{"/Subtype", name("/Type0")}}));
    state.setFont(type0.get(), 12);
    EXPECT_EQ(state.fontSize, 12);
    // The 0.25 is the /MissingWidth of the font before; without a table it applies to code 65 as
    // well.
    EXPECT_DOUBLE_EQ(state.glyphWidth(65), 0.25);
    EXPECT_DOUBLE_EQ(state.ascent, 0.8);

    // Standard fonts without /Widths; an unknown base name keeps the old metrics.
    state.setFont(helvetica.get(), 10);
    EXPECT_DOUBLE_EQ(state.glyphWidth('A'), 0.667);
    EXPECT_DOUBLE_EQ(state.ascent, 0.718);
    std::unique_ptr<PDFXObject> unknown(
        dict({{"/Subtype", name("/Type1")}, {"/BaseFont", name("/Helvetica,Bold")}}));
    state.setFont(unknown.get(), 10);
    EXPECT_DOUBLE_EQ(state.glyphWidth('A'), 0.0);
    EXPECT_DOUBLE_EQ(state.ascent, 0.718);

    // Type3: glyph units from the font matrix, ascent and descent from the box.
    std::unique_ptr<PDFXObject> type3(dict({{"/Subtype", name("/Type3")},
                                            {"/FontMatrix", nums({0.01, 0, 0, 0.01, 0, 0})},
                                            {"/FontBBox", nums({0, -10, 100, 90})},
                                            {"/FirstChar", num(97)},
                                            {"/LastChar", num(97)},
                                            {"/Widths", nums({50})}}));
    state.setFont(type3.get(), 10);
    // The font matrix replaces the usual thousandth: 50 * 0.01 = 0.5 for the width, and 90 and -10
    // from the box give 0.9 and -0.1.
    EXPECT_DOUBLE_EQ(state.glyphWidth('a'), 0.5);
    EXPECT_DOUBLE_EQ(state.glyphWidth('b'), 0.0);
    EXPECT_DOUBLE_EQ(state.ascent, 0.9);
    EXPECT_DOUBLE_EQ(state.descent, -0.1);

    // A null font changes only the size.
    state.setFont(nullptr, 3);
    EXPECT_EQ(state.fontSize, 3);
    EXPECT_EQ(state.widths, nullptr);
}

TEST_F(TextStateTest, ZeroFontSizeAndLongWordsStaySound)
{
    // No font or size has been set yet. The spacings are otherwise divided by the font size, so
    // this shows that the edges stay finite even then.
    state.setCharSpacing(1);
    state.setWordSpacing(1);
    std::vector<Box> words = show("(AB C)");
    ASSERT_EQ(words.size(), 2u);
    for (const Box &b : words) {
        EXPECT_TRUE(std::isfinite(b.left) && std::isfinite(b.right) && std::isfinite(b.top) &&
                    std::isfinite(b.bottom));
    }
    state.setFont(helvetica.get(), 1);
    const std::string longWord(30000, 'x');
    words = show("(" + longWord + ")");
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, longWord);
    // Two strings without a number between them form one word of exactly 60000 characters; the
    // space between them in the array is not text.
    words = show("[(" + longWord + ") (" + longWord + ")]");
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text.size(), 2 * longWord.size());
}

} // namespace
