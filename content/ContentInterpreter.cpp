/*
 * Runs a content stream: joins its parts into one text, splits that into tokens and carries out
 * the operators, adding texts, drawings, images and words to the caller's records. A token is
 * staged, handled and only then committed to the operand window, so an operator finds its operands
 * at positions 1 to 6 with the newest at 6. Patterns, soft masks, glyph procedures and forms are
 * drawn through helpers that share the same records and one FormNesting. The current matrix is the
 * caller's array and changes in place, so nested drawing gets a copy where this code must keep its
 * own.
 */
#include "content/ContentInterpreter.h"

#include "content/ColorSpace.h"
#include "content/ContentTokenizer.h"
#include "content/FontLookup.h"
#include "content/FormNesting.h"
#include "content/ImageDescription.h"
#include "content/InlineImage.h"
#include "content/Matrix.h"
#include "content/OperandWindow.h"
#include "content/PdfValue.h"
#include "content/SaveStack.h"
#include "content/StringToken.h"
#include "content/TextOperand.h"
#include "content/XObjectDrawing.h"
#include "content/textState.h"
#include "content/xmlColor.h"
#include "pdf/HexEscapes.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace
{

// The decoded bytes of one content stream, or false when it has none.
bool decodedBytes(PDFXStream *stream, const unsigned char *&data, size_t &length)
{
    data = stream->getDecodedData();
    if (data == nullptr)
        return false;
    length = stream->getDecodedLength();
    return true;
}

// Copies the content into text. An array's streams follow each other with
// nothing in between, so a token may run across two of them; a part that is
// no stream, or whose bytes cannot be decoded (an empty Flate stream, damaged
// data), adds nothing, and the other parts still count. Each part's decoded
// bytes are given back as soon as they are copied. False when there is no
// content text or it would exceed maxContentBytes.
bool assembleContent(PDFXFile *file, PDFXObject *content, std::string &text)
{
    text.clear();
    // TooLarge is kept apart from Unusable because it ends the whole assembly, while an unusable
    // part of an array is merely passed over.
    enum class Part : uint8_t { Added, Unusable, TooLarge };
    const auto append = [&text](PDFXStream *stream) {
        const unsigned char *data = nullptr;
        size_t length = 0;
        if (stream == nullptr || !decodedBytes(stream, data, length))
            return Part::Unusable;
        // Compares against the room left instead of adding the lengths. The text never grows past
        // maxContentBytes, so the subtraction cannot wrap, whereas a sum of two sizes could.
        const bool fits = length <= maxContentBytes - text.size();
        if (fits)
            text.append(reinterpret_cast<const char *>(data), length);
        stream->releaseDecodedData();
        return fits ? Part::Added : Part::TooLarge;
    };

    if (content != nullptr && content->type == PDFX_STREAM)
        return append(static_cast<PDFXStream *>(content)) == Part::Added;

    const PDFXArray *parts = asArray(content);
    if (parts == nullptr)
        return false;
    bool any = false;
    for (int32_t i = 0; i < parts->items.count(); ++i) {
        const Part part = append(asStream(arrayEntry(file, parts, i)));
        // Gives up the whole content; stopping at this part would leave a text cut off in the
        // middle of the drawing.
        if (part == Part::TooLarge)
            return false;
        any = any || part == Part::Added;
    }
    return any;
}

// The operators dispatched by handleOperator, with those of equal effect here sharing a value. Tm,
// Tf, Tr, TD, T* and the show operators have none, because handle deals with them before the table
// is asked.
enum class Op : uint8_t {
    None,
    CharSpacing,
    WordSpacing,
    HorizontalScaling,
    Leading,
    Rise,
    MoveText,
    FillCmyk,
    StrokeCmyk,
    FillRgb,
    StrokeRgb,
    FillGray,
    StrokeGray,
    FillSpace,
    StrokeSpace,
    FillColor,
    StrokeColor,
    LineWidth,
    Stroke,
    Fill,
    FillStroke,
    BeginText,
    EndText,
    Concat,
    Save,
    Restore,
    BeginImage,
    ImageData,
    Draw,
    Flatness,
    Clip,
    Segment,
    EndPath,
    GraphicsState,
    NextLineShow,
};

// The operator of the table that token names, by exact comparison.
Op lookupOperator(const char *t, size_t length)
{
    // Choosing by length first means that no character past the token's end is read and that a
    // longer token starting with an operator's letters does not match.
    switch (length) {
    case 1:
        switch (t[0]) {
        case 'k':
            return Op::FillCmyk;
        case 'K':
            return Op::StrokeCmyk;
        case 'g':
            return Op::FillGray;
        case 'G':
            return Op::StrokeGray;
        case 'w':
            return Op::LineWidth;
        // Closing the path first makes no difference to the record, which holds only the paint, so
        // s and S are the same here; b and B are joined for the same reason.
        case 's':
        case 'S':
            return Op::Stroke;
        case 'f':
        case 'F':
            return Op::Fill;
        case 'b':
        case 'B':
            return Op::FillStroke;
        case 'q':
            return Op::Save;
        case 'Q':
            return Op::Restore;
        case 'i':
            return Op::Flatness;
        case 'W':
            return Op::Clip;
        // Lines and the three kinds of curve count as one segment each. m, h and re are not in the
        // table and leave the count alone.
        case 'l':
        case 'c':
        case 'v':
        case 'y':
            return Op::Segment;
        case 'n':
            return Op::EndPath;
        case '\'':
        case '"':
            return Op::NextLineShow;
        default:
            return Op::None;
        }
    case 2:
        if (t[1] == '*') {
            switch (t[0]) {
            case 'f':
            case 'F':
                return Op::Fill;
            case 'b':
            case 'B':
                return Op::FillStroke;
            case 'W':
                return Op::Clip;
            default:
                return Op::None;
            }
        }
        if (t[0] == 'T') {
            switch (t[1]) {
            case 'c':
                return Op::CharSpacing;
            case 'w':
                return Op::WordSpacing;
            case 'z':
                return Op::HorizontalScaling;
            case 'L':
                return Op::Leading;
            case 's':
                return Op::Rise;
            case 'd':
                return Op::MoveText;
            default:
                return Op::None;
            }
        }
        if (t[0] == 'r' && t[1] == 'g')
            return Op::FillRgb;
        if (t[0] == 'R' && t[1] == 'G')
            return Op::StrokeRgb;
        if (t[0] == 'c' && t[1] == 's')
            return Op::FillSpace;
        if (t[0] == 'C' && t[1] == 'S')
            return Op::StrokeSpace;
        if (t[0] == 's' && t[1] == 'c')
            return Op::FillColor;
        if (t[0] == 'S' && t[1] == 'C')
            return Op::StrokeColor;
        if (t[0] == 'B' && t[1] == 'T')
            return Op::BeginText;
        if (t[0] == 'E' && t[1] == 'T')
            return Op::EndText;
        if (t[0] == 'c' && t[1] == 'm')
            return Op::Concat;
        if (t[0] == 'B' && t[1] == 'I')
            return Op::BeginImage;
        if (t[0] == 'I' && t[1] == 'D')
            return Op::ImageData;
        if (t[0] == 'D' && t[1] == 'o')
            return Op::Draw;
        if (t[0] == 'g' && t[1] == 's')
            return Op::GraphicsState;
        // Shares EndPath, whose only effect is to set the segment count back to 0.
        if (t[0] == 's' && t[1] == 'h')
            return Op::EndPath;
        return Op::None;
    case 3:
        if (std::memcmp(t, "scn", 3) == 0)
            return Op::FillColor;
        if (std::memcmp(t, "SCN", 3) == 0)
            return Op::StrokeColor;
        return Op::None;
    default:
        return Op::None;
    }
}

// Looks only at the last two characters, so an operator written directly after its operand, as in
// (abc)Tj or ]TJ, is recognised too. Either case of both letters is accepted.
bool endsInShowOperator(const char *t, size_t length)
{
    return length >= 2 && (t[length - 2] == 'T' || t[length - 2] == 't') &&
           (t[length - 1] == 'J' || t[length - 1] == 'j');
}

// Adds in 64 bits and holds the result at the int32_t limits: 2147483647 plus 1 stays 2147483647,
// where a plain addition would be undefined behaviour.
int32_t saturatingAdd(int32_t a, int32_t b)
{
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

constexpr size_t styleRoom = 256;

// One run over one content text.
class ContentRun
{
  public:
    ContentRun(PDFXFile *document, const PageResources &found, double *matrix, ContentRecords &lists,
               FormNesting &formNesting)
        : file(document), resources(found), fonts(found.fonts), colorSpaces(found.colorSpaces), ctm(matrix),
          records(lists), words(lists.words), nesting(formNesting), text(document)
    {
        // One number is enough because DeviceGray has one component.
        const double white = 1.0;
        fillColor.setSpace(COLORSPACE_DEVICEGRAY, 0);
        fillColor.setValues(&white);
        strokeColor.setSpace(COLORSPACE_DEVICEGRAY, 0);
        strokeColor.setValues(&white);
        // Copied now because cm and Q change the caller's matrix during the run, and paintPattern
        // still needs the one it began with.
        std::memcpy(startMatrix, matrix, sizeof startMatrix);
    }

    void run(const char *content, size_t length);

  private:
    void handle(char *token);
    void handleOperator(Op op);
    void setTextScale();
    void setFont();
    void collect(const char *token, bool replace);
    void showText(const char *token, size_t length);
    void recordText();
    void paint(bool stroke, bool fill);
    void deviceColor(xmlColor &color, PDFXObject *&tint, uint8_t kind);
    void drawInlineImage();
    void paintPattern(const xmlColor &color);
    void setSoftMask();
    void selectType3Font(PDFXObject *font);
    void showGlyphs(const std::string &codes);
    void trackShownStrings(const char *token);
    // The result is negative when there is no flatness to pass on. The value of the last i
    // operator counts only once a W has been met and the clip has gathered at least one segment.
    double flatnessArgument() const { return clipActive && clipSegments > 0 ? flatness : -1.0; }
    // The root of the determinant's size is the mean scale of the matrix. With matrix 2 0 0 2 and
    // a width of 1.5 the determinant is 4, the scale 2 and the result 3.
    double strokeWidth() const { return std::sqrt(std::abs(ctm[0] * ctm[3] - ctm[1] * ctm[2])) * lineWidth; }

    PDFXFile *file;
    const PageResources resources;
    PDFXDictionary *fonts;
    PDFXDictionary *colorSpaces;
    double *ctm;
    ContentRecords &records;
    xmlWordArray *words;
    FormNesting &nesting;

    // Points to a local variable of run and is null outside it. The inline image operators use it
    // to read on from the current position.
    ContentTokenizer *tokenizer = nullptr;
    OperandWindow window;
    xmlColor fillColor;
    xmlColor strokeColor;
    // Set by cs and CS when the space has a Separation transform, cleared by the device colour
    // operators. While it is not null, sc and scn also compute alternate values.
    PDFXObject *fillTint = nullptr;
    PDFXObject *strokeTint = nullptr;
    double lineWidth = 1.0;
    int32_t renderMode = 0;
    double fontSize = 1.0;
    std::string fontName;
    char styleBuffer[styleRoom] = {0};
    double textScale = 1.0;
    bool inTextObject = false;
    // True while a string or array operand that may span several tokens is being joined in
    // textBuffer. handle then treats ordinary tokens as operand text instead of operators.
    bool collectingText = false;
    TextOperand textBuffer;
    // Segments of the path being built. Painting or ending the path sets it to 0, and W adds it to
    // clipSegments.
    int32_t segmentCount = 0;
    int32_t clipSegments = 0;
    bool clipActive = false;
    double flatness = -1.0;
    textState text;
    SaveStack saved;
    // The matrix at the start of the run: the space patterns are placed in.
    double startMatrix[6];
    // The font of the last Tf when it is a Type 3 font, whose glyph procedures
    // the text showing operators run; the string bytes of the last array.
    PDFXObject *type3Font = nullptr;
    PDFXObject *glyphProcedures = nullptr;
    // Indexed by character code, null where /Differences gives no name. The pointers refer to text
    // held by the font's own name objects.
    const char *glyphNames[256] = {};
    double type3Matrix[6] = {0.001, 0, 0, 0.001, 0, 0};
    PageResources type3Resources;
    std::string shownStrings;
    bool inShownArray = false;
};

void ContentRun::run(const char *content, size_t length)
{
    ContentTokenizer tokens(content, length);
    tokenizer = &tokens;
    const char *start = nullptr;
    size_t size = 0;
    while (tokens.next(start, size)) {
        // The order matters: committing before handling would put the operator itself at position
        // 6 and shift its operands down by one.
        handle(window.stage(start, size));
        window.commit();
    }
    // The tokenizer is about to go out of scope, so no pointer to it may remain.
    tokenizer = nullptr;
}

void ContentRun::handle(char *token)
{
    const size_t length = std::strlen(token);
    // Done before the tests below, because many of them return early and would hide the string
    // tokens from a Type 3 font.
    if (type3Font != nullptr)
        trackShownStrings(token);
    // Tm, Tf, Tr and the show operators are tested before collectingText, so they take effect even
    // when an operand is still open. A show operator has to get through, since it is what ends the
    // collection.
    if (length == 2 && token[0] == 'T' && token[1] == 'm') {
        setTextScale();
        return;
    }
    if (length == 2 && token[0] == 'T' && token[1] == 'f') {
        setFont();
        return;
    }
    if (length == 2 && token[0] == 'T' && token[1] == 'r') {
        renderMode = window.integer(6);
        return;
    }
    if (endsInShowOperator(token, length)) {
        showText(token, length);
        return;
    }
    // Inside an unfinished operand a token such as q is text and must not save the graphics state.
    if (collectingText) {
        collect(token, false);
        return;
    }
    // Operands are joined only inside a text object and only when words are wanted. Otherwise the
    // brackets and strings fall through to the table, match nothing and remain available in the
    // window.
    if (inTextObject && words != nullptr && (token[0] == '[' || token[0] == '(')) {
        collectingText = true;
        collect(token, true);
        return;
    }
    if (length == 2 && token[0] == 'T' && token[1] == 'D') {
        if (words != nullptr)
            text.moveTextSetLeading(window.number(5), window.number(6));
        return;
    }
    if (length >= 2 && token[0] == 'T' && token[1] == '*') {
        if (words != nullptr) {
            // Handles a string or array written directly after the operator, as in T*(abc). For a
            // plain T* this reads the terminating zero, so neither comparison matches.
            if (token[2] == '[' || token[2] == '(') {
                collectingText = true;
                textBuffer.replace(token + 2);
            }
            text.nextLine();
        }
        return;
    }
    handleOperator(lookupOperator(token, length));
}

// Takes the vertical scale of the text matrix from its c and d. With c 0 and d -12 it is 12; with
// c and d both 1 the root 1.4142 is rounded to two decimals, giving 1.41. When both are 0 the
// previous scale stays. The words' text state receives the matrix itself, not this scale.
void ContentRun::setTextScale()
{
    const double c = window.number(3);
    const double d = window.number(4);
    if (c == 0.0 && d != 0.0)
        textScale = std::abs(d);
    else if (d == 0.0 && c != 0.0)
        textScale = std::abs(c);
    else if (c != 0.0 && d != 0.0)
        textScale = std::trunc(std::sqrt(c * c + d * d) * 100.0 + 0.5) * 0.01;
    if (words != nullptr)
        text.setTextMatrix(window.number(1), window.number(2), c, d, window.number(5), window.number(6));
}

// The size is the newest operand and the name the one before it. The name is kept for recordText,
// which looks the font up again at each show operator; the dictionary found here decides whether
// glyph procedures have to be run.
void ContentRun::setFont()
{
    fontSize = window.number(6);
    char *name = window.text(5);
    // Decoded once here, so that every later use sees the same name.
    if (name[0] != '\0')
        decodeName(name, name);
    fontName = name;
    PDFXObject *fontDictionary = fonts != nullptr ? asDictionary(lookupResolved(file, fonts, name)) : nullptr;
    const PDFXObject *subtype = lookupResolved(file, fontDictionary, "/Subtype");
    const char *subtypeName = subtype != nullptr ? subtype->getName() : nullptr;
    const bool isType3 = subtypeName != nullptr && std::strcmp(subtypeName, "/Type3") == 0;
    // The glyph tables are rebuilt only when the dictionary changes, so repeated Tf operators for
    // one Type 3 font cost no more than the lookup. Any other font clears type3Font, which turns
    // off both the string tracking and the glyph drawing.
    if (isType3 && fontDictionary != type3Font)
        selectType3Font(fontDictionary);
    else if (!isType3)
        type3Font = nullptr;
    if (words != nullptr) {
        PDFXObject *font =
            fonts != nullptr ? asDictionary(lookupResolved(file, fonts, fontName.c_str())) : nullptr;
        text.setFont(font, fontSize);
    }
}

void ContentRun::collect(const char *token, bool replace)
{
    if (replace)
        textBuffer.replace(token);
    else
        textBuffer.append(token);
    // The operand can only have become complete when this token closes
    // something of the kind the operand was opened with.
    const char opener = textBuffer.opener();
    const bool closes = (opener == '[' && std::strchr(token, ']') != nullptr) ||
                        (opener == '(' && std::strchr(token, ')') != nullptr);
    // A closing character is only a hint, since a string may contain nested parentheses; complete
    // decides. Checking for the character first avoids asking it about the growing operand after
    // each token.
    if (closes && textBuffer.complete())
        collectingText = false;
}

void ContentRun::showText(const char *token, size_t length)
{
    // The operator's last letter tells the forms apart: Tj takes its one string from the window,
    // while TJ takes the bytes gathered by trackShownStrings, because the window is too short for
    // a long array. This precedes the records test, as a glyph procedure may draw images even when
    // no texts or words are wanted.
    if (type3Font != nullptr)
        showGlyphs(token[length - 1] == 'j' ? stringTokenBytes(window.text(6)) : shownStrings);
    // These are the modes that fill, so a pattern set as the fill colour has its cell drawn here.
    // Pattern strokes of text are not drawn.
    if (renderMode == 0 || renderMode == 2 || renderMode == 4 || renderMode == 6)
        paintPattern(fillColor);
    if (records.texts != nullptr)
        recordText();
    if (words != nullptr) {
        // The operator token is appended too, since it may carry the end of the operand, as in
        // ]TJ.
        textBuffer.append(token);
        if (token[length - 1] == 'j') {
            if (const char *start = textBuffer.stringStart())
                text.showString(start, ctm, words);
        } else if (const char *start = textBuffer.arrayStart()) {
            text.showArray(start, ctm, words);
        }
        textBuffer.clear();
    }
    // Ends the collection whether or not the operand was closed, so an unbalanced string cannot
    // swallow the operators after it.
    collectingText = false;
}

// Records one text entry for a show operator, with its own copies of the colours so that later
// colour operators do not alter it. In modes 3 and 7 the entry is still added, with neither fill
// nor stroke.
void ContentRun::recordText()
{
    // Modes 4 to 6 paint like 0 to 2 and also add the glyphs to the clip;
    // 3 and 7 paint nothing.
    const bool fills = renderMode == 0 || renderMode == 2 || renderMode == 4 || renderMode == 6;
    const bool strokes = renderMode == 1 || renderMode == 2 || renderMode == 5 || renderMode == 6;
    std::unique_ptr<xmlFill> fill;
    if (fills)
        fill = std::make_unique<xmlFill>(fillColor);
    std::unique_ptr<xmlStroke> stroke;
    if (strokes)
        stroke = std::make_unique<xmlStroke>(strokeWidth(), strokeColor);
    // Must run before the xmlText is built, because it is given styleBuffer to write to and the
    // text then reads that buffer.
    std::unique_ptr<xmlFont> font = findFont(file, fonts, fontName.c_str(), styleBuffer, styleRoom);
    // The recorded size combines both sources: a Tf size of 1 under a text matrix scaled by 12
    // gives 12, and so does size 12 under scale 1.
    addText(*records.texts, std::make_unique<xmlText>(textScale * fontSize, styleBuffer, std::move(font),
                                                      std::move(fill), std::move(stroke)));
}

// Ends the current path and records how it was painted. Pattern cells are drawn before the test
// for arts, because a cell can hold images or text that are wanted even when drawings are not.
void ContentRun::paint(bool stroke, bool fill)
{
    segmentCount = 0;
    if (fill)
        paintPattern(fillColor);
    if (stroke)
        paintPattern(strokeColor);
    if (records.arts == nullptr)
        return;
    std::unique_ptr<xmlStroke> strokePaint;
    if (stroke)
        strokePaint = std::make_unique<xmlStroke>(strokeWidth(), strokeColor);
    std::unique_ptr<xmlFill> fillPaint;
    if (fill)
        fillPaint = std::make_unique<xmlFill>(fillColor);
    addArt(*records.arts, std::make_unique<xmlArt>(std::move(strokePaint), std::move(fillPaint)));
}

// Draws the cell of a tiling pattern as if it were a form. It returns without effect for a colour
// in any other space, so callers need not test the space first.
void ContentRun::paintPattern(const xmlColor &color)
{
    if (color.kind != COLORSPACE_PATTERN || color.name == nullptr || resources.patterns == nullptr)
        return;
    // The colour keeps its name without the slash, while the resource dictionary is searched with
    // it.
    const std::string name = std::string("/") + color.name.get();
    PDFXStream *pattern = asStream(lookupResolved(file, resources.patterns, name.c_str()));
    double type = 0;
    // Only type 1, a tiling pattern, has content to run. firstUse stands last so that it is asked
    // only about a usable pattern.
    if (pattern == nullptr || !readNumber(file, pattern->lookup("/PatternType"), type) || type != 1 ||
        !nesting.firstUse(pattern))
        return;
    // A pattern's /Matrix maps its cell into the space the content started in.
    double cellMatrix[6];
    // A copy, so that startMatrix is unchanged for the next pattern whatever the drawing does to
    // the matrix it is given.
    std::memcpy(cellMatrix, startMatrix, sizeof cellMatrix);
    drawForm(file, pattern, resources, cellMatrix, records, nesting);
}

// Reads only /SMask from the graphics state dictionary and draws the mask's group so that its
// contents are recorded. Whichever lookup finds nothing, the result is a null group and the
// operator has no effect; that includes a state without a mask.
void ContentRun::setSoftMask()
{
    char *name = window.text(6);
    if (name[0] != '\0')
        decodeName(name, name);
    PDFXObject *state = asDictionary(lookupResolved(file, resources.extGStates, name));
    PDFXObject *mask = asDictionary(lookupResolved(file, state, "/SMask"));
    PDFXStream *group = asStream(lookupResolved(file, mask, "/G"));
    if (group == nullptr)
        return;
    // The mask's group is drawn in the space current when the state is set.
    double maskMatrix[6];
    std::memcpy(maskMatrix, ctm, sizeof maskMatrix);
    drawForm(file, group, resources, maskMatrix, records, nesting);
}

// Prepares the tables that showGlyphs needs for one Type 3 font. type3Font is set even when the
// font has no /CharProcs; glyphProcedures is then null and showGlyphs returns at once.
void ContentRun::selectType3Font(PDFXObject *font)
{
    type3Font = font;
    // The old entries belong to the previous font and would name the wrong procedures for codes
    // that the new one leaves out.
    std::fill(std::begin(glyphNames), std::end(glyphNames), nullptr);
    glyphProcedures = asDictionary(lookupResolved(file, font, "/CharProcs"));
    if (glyphProcedures == nullptr)
        return;
    // /Differences: a code, then the glyph names of it and of the codes after it.
    const PDFXArray *differences =
        asArray(lookupResolved(file, asDictionary(lookupResolved(file, font, "/Encoding")), "/Differences"));
    double code = -1;
    // For [65 /a /b 97 /c] the number sets code 65, the names fill 65 and 66, and 97 starts again
    // for /c. Names at codes outside 0 to 255 are skipped but still counted.
    for (int32_t i = 0; i < arrayCount(differences); ++i) {
        const PDFXObject *item = arrayEntry(file, differences, i);
        if (item != nullptr && item->type == PDFX_NUMBER) {
            code = item->getNumber();
        } else if (item != nullptr && item->type == PDFX_NAME) {
            if (code >= 0 && code < 256)
                glyphNames[static_cast<int>(code)] = item->getName();
            code += 1;
        }
    }
    // Back to the usual 1000 units per text unit before /FontMatrix is read, so that nothing of an
    // earlier font's matrix can remain.
    for (double &value : type3Matrix)
        value = 0.0;
    type3Matrix[0] = type3Matrix[3] = 0.001;
    readMatrix(file, lookupResolved(file, font, "/FontMatrix"), type3Matrix);
    // A font without resources of its own uses those of the content that shows it.
    type3Resources = findResources(file, font);
    if (type3Resources.dictionary == nullptr)
        type3Resources = resources;
}

// Treats each byte of the string as one character code and runs the glyph procedure it names.
// Codes with no name, no procedure or a procedure that firstUse turns down are passed over without
// ending the string.
void ContentRun::showGlyphs(const std::string &codes)
{
    if (glyphProcedures == nullptr)
        return;
    for (const char byte : codes) {
        // char may be signed: without the cast byte 0xE9 would become index -23.
        const char *glyph = glyphNames[static_cast<unsigned char>(byte)];
        PDFXStream *procedure =
            glyph != nullptr ? asStream(lookupResolved(file, glyphProcedures, glyph)) : nullptr;
        if (procedure == nullptr || !nesting.firstUse(procedure))
            continue;
        // Glyph space: the font matrix at the text size, in the current space.
        double glyphMatrix[6];
        std::memcpy(glyphMatrix, ctm, sizeof glyphMatrix);
        const double size = fontSize * textScale;
        const double sizeMatrix[6] = {size, 0, 0, size, 0, 0};
        // The matrix concatenated last applies to a glyph point first, so a point goes through the
        // font matrix, then the text size, then the current matrix. With size 10, text scale 1.2
        // and font matrix 0.001, 500 glyph units become 6.
        concatMatrix(glyphMatrix, sizeMatrix);
        concatMatrix(glyphMatrix, type3Matrix);
        // The pair brackets the drawing so that drawInlineImage can tell a glyph's bitmap from a
        // picture.
        nesting.enterGlyph();
        drawForm(file, procedure, type3Resources, glyphMatrix, records, nesting);
        nesting.leaveGlyph();
    }
}

// Gathers the string bytes of an array operand for TJ, leaving out the spacing numbers: [(AB) -120
// (C)] gives ABC. Hexadecimal strings count too, but a token starting with << opens a dictionary
// and is skipped. The bytes stay until the next array opens, so they are still there when the
// operator arrives.
void ContentRun::trackShownStrings(const char *token)
{
    if (token[0] == '[' && token[1] == '\0') {
        shownStrings.clear();
        inShownArray = true;
    } else if (token[0] == ']' && token[1] == '\0') {
        inShownArray = false;
    } else if (inShownArray && (token[0] == '(' || (token[0] == '<' && token[1] != '<'))) {
        shownStrings += stringTokenBytes(token);
    }
}

void ContentRun::deviceColor(xmlColor &color, PDFXObject *&tint, uint8_t kind)
{
    // A device space has no tint transform: the one of an earlier Separation
    // must not turn later sc/scn values of this colour into alternate values.
    tint = nullptr;
    // Drops the name left by cs or by a pattern, which does not belong to the device space. The
    // space is set before the operands are read because its component count decides how many are
    // taken: four for k, three for rg, one for g.
    color.setName(nullptr);
    color.setSpace(kind, 0);
    setColorFromOperands(color, window.operands(), OperandWindow::size);
}

void ContentRun::drawInlineImage()
{
    // Reads through the run's own tokenizer, so the run's position moves along with it. A null
    // stream means there is nothing to record.
    std::unique_ptr<PDFXStream> stream = readInlineImage(file, *tokenizer, colorSpaces);
    if (stream == nullptr)
        return;
    std::unique_ptr<xmlImage> image = describeImage(file, stream.get(), nullptr, ctm, fillColor);
    // An image mask inside a glyph procedure is the glyph's shape, not a picture, so it is left
    // out of the images.
    if (image == nullptr || (image->imageMask && nesting.insideGlyph()))
        return;
    // The description was made from a borrowed pointer; handing the stream over lets it live as
    // long as the image. It has to follow describeImage, as stream is null after the move.
    image->ownedStream = std::move(stream);
    const double clipFlatness = flatnessArgument();
    if (clipFlatness >= 0.0)
        image->flatness = clipFlatness;
    addImage(records.images, std::move(image));
}

void ContentRun::handleOperator(Op op)
{
    switch (op) {
    case Op::None:
        return;
    // This operator and the other text state and positioning ones matter only to word extraction,
    // so they do nothing when no words are wanted.
    case Op::CharSpacing:
        if (words != nullptr)
            text.setCharSpacing(window.number(6));
        return;
    case Op::WordSpacing:
        if (words != nullptr)
            text.setWordSpacing(window.number(6));
        return;
    case Op::HorizontalScaling:
        if (words != nullptr)
            text.setHorizontalScaling(window.number(6));
        return;
    case Op::Leading:
        if (words != nullptr)
            text.setLeading(window.number(6));
        return;
    case Op::Rise:
        if (words != nullptr)
            text.setRise(window.number(6));
        return;
    case Op::MoveText:
        if (words != nullptr)
            text.moveText(window.number(5), window.number(6));
        return;
    case Op::FillCmyk:
        deviceColor(fillColor, fillTint, COLORSPACE_DEVICECMYK);
        return;
    case Op::StrokeCmyk:
        deviceColor(strokeColor, strokeTint, COLORSPACE_DEVICECMYK);
        return;
    case Op::FillRgb:
        deviceColor(fillColor, fillTint, COLORSPACE_DEVICERGB);
        return;
    case Op::StrokeRgb:
        deviceColor(strokeColor, strokeTint, COLORSPACE_DEVICERGB);
        return;
    case Op::FillGray:
        deviceColor(fillColor, fillTint, COLORSPACE_DEVICEGRAY);
        return;
    case Op::StrokeGray:
        deviceColor(strokeColor, strokeTint, COLORSPACE_DEVICEGRAY);
        return;
    case Op::FillSpace:
    case Op::StrokeSpace: {
        char *name = window.text(6);
        if (name[0] != '\0')
            decodeName(name, name);
        if (op == Op::FillSpace)
            selectColorSpace(file, colorSpaces, name, fillColor, fillTint);
        else
            selectColorSpace(file, colorSpaces, name, strokeColor, strokeTint);
        return;
    }
    case Op::FillColor:
        setColorFromOperands(fillColor, window.operands(), OperandWindow::size);
        // Runs after the values are set, because the transform takes them as its input.
        if (fillTint != nullptr)
            applyTintTransform(file, fillTint, fillColor);
        return;
    case Op::StrokeColor:
        setColorFromOperands(strokeColor, window.operands(), OperandWindow::size);
        if (strokeTint != nullptr)
            applyTintTransform(file, strokeTint, strokeColor);
        return;
    case Op::LineWidth:
        lineWidth = window.number(6);
        return;
    case Op::Stroke:
        paint(true, false);
        return;
    case Op::Fill:
        paint(false, true);
        return;
    case Op::FillStroke:
        paint(true, true);
        return;
    case Op::BeginText:
        if (words != nullptr)
            text.beginText();
        inTextObject = true;
        return;
    case Op::EndText:
        inTextObject = false;
        return;
    case Op::Concat: {
        const double m[6] = {window.number(1), window.number(2), window.number(3),
                             window.number(4), window.number(5), window.number(6)};
        // Changes the caller's array in place; m applies before the matrix that was already there.
        concatMatrix(ctm, m);
        return;
    }
    case Op::Save: {
        // q inside a text object is ignored, and so is Q below, so a pair lying wholly inside one
        // leaves the stack balanced.
        if (inTextObject)
            return;
        SavedGraphicsState state;
        std::memcpy(state.ctm, ctm, sizeof state.ctm);
        state.segmentCount = segmentCount;
        state.clipSegments = clipSegments;
        state.flatness = flatness;
        state.clipActive = clipActive;
        saved.push(state);
        return;
    }
    case Op::Restore: {
        if (inTextObject)
            return;
        // A Q without a matching q gets null and leaves the current state alone.
        if (const SavedGraphicsState *state = saved.pop()) {
            std::memcpy(ctm, state->ctm, sizeof state->ctm);
            segmentCount = state->segmentCount;
            clipSegments = state->clipSegments;
            flatness = state->flatness;
            clipActive = state->clipActive;
        }
        return;
    }
    case Op::BeginImage:
        if (tokenizer != nullptr)
            drawInlineImage();
        return;
    case Op::ImageData:
        // Data without a BI before it is passed over.
        if (tokenizer != nullptr)
            tokenizer->skipInlineImageData();
        return;
    case Op::Draw: {
        char *name = window.text(6);
        if (name[0] != '\0')
            decodeName(name, name);
        drawXObject(file, resources, name, ctm, flatnessArgument(), fillColor, records, nesting);
        return;
    }
    case Op::GraphicsState:
        setSoftMask();
        return;
    case Op::NextLineShow:
        if (type3Font != nullptr)
            showGlyphs(stringTokenBytes(window.text(6)));
        return;
    case Op::Flatness:
        flatness = window.number(6);
        return;
    case Op::Clip:
        clipActive = true;
        // Clips add up until Q brings back an earlier total: a path of three segments and then one
        // of four give 7. The n that usually follows clears segmentCount but not this sum.
        clipSegments = saturatingAdd(clipSegments, segmentCount);
        return;
    case Op::Segment:
        segmentCount = saturatingAdd(segmentCount, 1);
        return;
    case Op::EndPath:
        segmentCount = 0;
        return;
    }
}

} // namespace

void interpretContent(PDFXFile *file, PDFXObject *content, const PageResources &resources, double *ctm,
                      ContentRecords &records)
{
    // Top-level content gets a fresh FormNesting, which all the forms, patterns and glyphs beneath
    // it then share.
    FormNesting nesting;
    interpretContent(file, content, resources, ctm, records, nesting);
}

void interpretContent(PDFXFile *file, PDFXObject *content, PDFXDictionary *fonts, PDFXDictionary *xobjects,
                      PDFXDictionary *colorSpaces, double *ctm, xmlTextArray &texts, xmlArtArray &arts,
                      xmlImageArray &images, xmlWordArray *words)
{
    // Only three dictionaries are passed on; the other members keep the defaults of PageResources.
    PageResources resources;
    resources.fonts = fonts;
    resources.xobjects = xobjects;
    resources.colorSpaces = colorSpaces;
    ContentRecords records(images);
    records.texts = &texts;
    records.arts = &arts;
    records.words = words;
    interpretContent(file, content, resources, ctm, records);
}

void interpretContent(PDFXFile *file, PDFXObject *content, const PageResources &resources, double *ctm,
                      ContentRecords &records, FormNesting &nesting)
{
    // The run reads and writes the matrix without further checks, so content without one is not
    // interpreted at all.
    if (ctm == nullptr)
        return;
    std::string text;
    if (!assembleContent(file, content, text))
        return;
    // Only nested content is charged, by its assembled size; top-level content is limited by
    // maxContentBytes alone. A refused charge drops this one content, and the caller goes on with
    // its own.
    if (nesting.insideForm() && !nesting.charge(text.size()))
        return;
    // The run's state (save stack, text state, buffers) is large; keep it off
    // the stack, which nested forms share.
    auto run = std::make_unique<ContentRun>(file, resources, ctm, records, nesting);
    run->run(text.data(), text.size());
}
