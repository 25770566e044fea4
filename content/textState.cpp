/*
 * Follows the text position and font metrics while strings are shown, and cuts the strings into
 * words with bounding boxes. setFont picks the source of the widths, readString gathers a word and
 * its width through glyphWidth, and emitWord places the box and moves the text matrix past it.
 * Widths, ascent and descent are fractions of the font size, so they are multiplied by fontSize
 * when they become distances. The pending word and width are shared by these methods and start
 * empty with each shown string or array.
 */
#include "content/textState.h"

#include "content/PdfValue.h"
#include "content/StandardFontWidths.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXObject.h"

#include <cstring>

namespace
{

const char *nameText(const PDFXObject *value)
{
    return value != nullptr && value->type == PDFX_NAME ? value->getName() : nullptr;
}

uint32_t readCode(PDFXFile *file, const PDFXObject *font, const char *key)
{
    double value = 0.0;
    if (!readNumber(file, font->lookup(key), value))
        return 0;
    // Fractions are cut and negative codes become 0, so the conversion to unsigned cannot wrap:
    // 32.7 gives 32 and -5 gives 0.
    const int32_t code = truncateToInt(value);
    return code > 0 ? static_cast<uint32_t>(code) : 0;
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

} // namespace

void textState::beginText()
{
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(textMatrix, identity, sizeof textMatrix);
    std::memcpy(lineMatrix, identity, sizeof lineMatrix);
}

void textState::setTextMatrix(double a, double b, double c, double d, double e, double f)
{
    const double m[6] = {a, b, c, d, e, f};
    std::memcpy(textMatrix, m, sizeof textMatrix);
    // The line matrix is set too, because the next moveText starts from it and not from where the
    // last string ended.
    std::memcpy(lineMatrix, m, sizeof lineMatrix);
}

void textState::moveText(double tx, double ty)
{
    // The offset is measured in the line's own axes: from [2 0 0 2 10 10], a move by (5, -3) leads
    // to (20, 4). Copying the result into textMatrix discards what shown strings had advanced.
    lineMatrix[4] += lineMatrix[0] * tx + lineMatrix[2] * ty;
    lineMatrix[5] += lineMatrix[1] * tx + lineMatrix[3] * ty;
    std::memcpy(textMatrix, lineMatrix, sizeof textMatrix);
}

void textState::moveTextSetLeading(double tx, double ty)
{
    // A move down has a negative ty, so (0, -12) stores a leading of 12 and a following nextLine
    // moves down by 12 again.
    leading = -ty;
    moveText(tx, ty);
}

void textState::nextLine()
{
    moveText(0, -leading);
}

void textState::advance(double tx, double ty)
{
    // Moves the text matrix alone; the line matrix keeps the start of the line for the next
    // moveText.
    textMatrix[4] += tx * textMatrix[0] + ty * textMatrix[2];
    textMatrix[5] += tx * textMatrix[1] + ty * textMatrix[3];
}

void textState::setFont(PDFXObject *fontDictionary, double size)
{
    fontSize = size;
    // Cleared before the returns below, so a font that cannot be read, or is of a kind not handled
    // here, does not use the widths of the font before it. glyphWidth then starts from
    // missingWidth.
    widths = nullptr;
    standardWidths = nullptr;

    PDFXObject *font = resolveValue(file, fontDictionary);
    if (!isDictionaryLike(font))
        return;
    const char *subtype = nameText(lookupResolved(file, font, "/Subtype"));
    if (subtype == nullptr)
        return;

    if (std::strcmp(subtype, "/Type1") == 0 || std::strcmp(subtype, "/TrueType") == 0 ||
        std::strcmp(subtype, "/MMType1") == 0) {
        glyphUnits = 1000.0;
        PDFXObject *fontWidths = lookupResolved(file, font, "/Widths");
        // The presence of /Widths decides, not its kind: even when it is not an array, the
        // built-in metrics are not consulted.
        if (fontWidths != nullptr) {
            if (asArray(fontWidths) != nullptr)
                widths = fontWidths;
            firstChar = readCode(file, font, "/FirstChar");
            lastChar = readCode(file, font, "/LastChar");
            const PDFXObject *descriptor = asDictionary(lookupResolved(file, font, "/FontDescriptor"));
            if (descriptor != nullptr) {
                double value = 0.0;
                // Descriptor values are in thousandths, so 750 becomes 0.75 of the font size; a
                // missing one counts as 0.
                ascent = readNumber(file, descriptor->lookup("/Ascent"), value) ? value / 1000.0 : 0.0;
                descent = readNumber(file, descriptor->lookup("/Descent"), value) ? value / 1000.0 : 0.0;
                missingWidth =
                    readNumber(file, descriptor->lookup("/MissingWidth"), value) ? value / 1000.0 : 0.0;
            }
            return;
        }
        const char *baseFont = nameText(lookupResolved(file, font, "/BaseFont"));
        // The slash is stripped because the table's names have none.
        const StandardFontMetrics *standard =
            baseFont != nullptr && baseFont[0] == '/' ? findStandardFont(baseFont + 1) : nullptr;
        if (standard != nullptr) {
            standardWidths = standard->widths;
            ascent = standard->ascent / 1000.0;
            descent = standard->descent / 1000.0;
            // Opens the whole 256-entry table to the range test in glyphWidth.
            firstChar = 0;
            lastChar = 255;
            missingWidth = 0.0;
        }
        return;
    }

    if (std::strcmp(subtype, "/Type3") == 0) {
        PDFXObject *fontWidths = lookupResolved(file, font, "/Widths");
        if (asArray(fontWidths) != nullptr)
            widths = fontWidths;
        // The codes the widths start and end at belong to this font, not to the one before.
        if (font->lookup("/FirstChar") != nullptr)
            firstChar = readCode(file, font, "/FirstChar");
        if (font->lookup("/LastChar") != nullptr)
            lastChar = readCode(file, font, "/LastChar");
        // Type 3 glyphs have a space of their own, which /FontMatrix maps to text space. With a
        // scale of 0.001 and a box top of 750, ascent is 0.75 and glyphUnits 1000, so a width of
        // 500 counts as 0.5. Without these arrays the scale is 1 and the box runs from 0 to 1.
        const PDFXArray *box = asArray(lookupResolved(file, font, "/FontBBox"));
        const PDFXArray *matrix = asArray(lookupResolved(file, font, "/FontMatrix"));
        const double ury = arrayNumber(file, box, 3, 1.0);
        const double lly = arrayNumber(file, box, 1, 0.0);
        const double scaleX = arrayNumber(file, matrix, 0, 1.0);
        const double scaleY = arrayNumber(file, matrix, 3, 1.0);
        ascent = scaleY * ury;
        descent = scaleY * lly;
        missingWidth = 0.0;
        // A matrix that scales glyphs to nothing gives them the usual glyph space.
        glyphUnits = scaleX != 0.0 ? 1.0 / scaleX : 1000.0;
    }
}

double textState::glyphWidth(uint32_t code) const
{
    double width = missingWidth;
    // Besides choosing the entry, this keeps the unsigned subtraction below from wrapping. With
    // firstChar 32, code 65 reads entry 33; an entry that is no number leaves missingWidth in
    // place.
    if (firstChar <= code && code <= lastChar) {
        if (widths != nullptr) {
            double value = 0.0;
            if (readNumber(file, asArray(widths)->items.at(static_cast<int32_t>(code - firstChar)), value))
                width = value / glyphUnits;
        } else if (standardWidths != nullptr && code < 256) {
            width = standardWidths[code] / glyphUnits;
        }
    }
    // Without a font size the spacings have no extent in glyph units.
    if (fontSize != 0.0) {
        // Spacings are distances, while callers multiply the result by fontSize. Dividing first
        // cancels that: 0.6 at size 12 adds 0.05 here and 0.6 to the advance.
        width += charSpacing / fontSize;
        if (code == 32)
            width += wordSpacing / fontSize;
    }
    return width;
}

void textState::emitWord(const double *ctm)
{
    const double *t = textMatrix;
    // The text matrix times ctm, for points written as row vectors, so the box comes out in the
    // caller's coordinates.
    double a = t[0] * ctm[0] + t[1] * ctm[2];
    double b = t[0] * ctm[1] + t[1] * ctm[3];
    double c = t[2] * ctm[0] + t[3] * ctm[2];
    double d = t[2] * ctm[1] + t[3] * ctm[3];
    double e = t[4] * ctm[0] + t[5] * ctm[2] + ctm[4];
    double f = t[4] * ctm[1] + t[5] * ctm[3] + ctm[5];
    // The rise is a plain distance, so it has to be added before c and d are scaled by the font
    // size.
    e += rise * c;
    f += rise * d;
    c *= fontSize;
    d *= fontSize;
    // horizontalScaling is a percentage and acts along the baseline alone.
    a *= fontSize * horizontalScaling * 0.01;
    b *= fontSize * horizontalScaling * 0.01;

    const double w = pendingWidth;
    // The corners at ascent and descent, at the start and end of the word. With an unrotated
    // matrix at (100, 200), size 10, scaling 100, ascent 0.75, descent -0.25 and w 2, the box
    // spans 100 to 120 across and 197.5 to 207.5 up.
    const double xs[4] = {c * ascent + e, c * ascent + e + a * w, c * descent + e, c * descent + e + a * w};
    const double ys[4] = {d * ascent + f, d * ascent + f + b * w, d * descent + f, d * descent + f + b * w};
    double left = xs[0];
    double right = xs[0];
    double top = ys[0];
    double bottom = ys[0];
    // Under a rotated matrix any corner can be the outermost, so the four are compared. The else
    // is enough because left and right start equal, and a value above one cannot be below the
    // other.
    for (int i = 1; i < 4; ++i) {
        if (xs[i] > right)
            right = xs[i];
        else if (xs[i] < left)
            left = xs[i];
        if (ys[i] > top)
            top = ys[i];
        else if (ys[i] < bottom)
            bottom = ys[i];
    }
    // Without a list no word is recorded, but the position still moves on below.
    if (words != nullptr)
        words->add(new xmlWord(pendingWord, left, top, right, bottom));
    // Comes after the box is computed, since it changes the matrix the box was placed with.
    advance(w * fontSize, 0);
    pendingWord.clear();
    pendingWidth = 0.0;
}

const char *textState::readString(const char *text, const double *ctm)
{
    // Other text is handed back unread; otherwise the result points just past the closing
    // parenthesis, where showArray goes on.
    if (text == nullptr || *text != '(')
        return text;
    int depth = 0;
    const char *p = text;
    while (*p != '\0') {
        // Stays -1 when the input stands for no character, such as a backslash before a line end.
        int byte = -1;
        const char c = *p;
        if (c == '\\') {
            const char next = p[1];
            // Steps over the backslash alone, so that p does not run past the terminating zero.
            if (next == '\0') {
                ++p;
                break;
            }
            // Passes the escape's first two bytes at once, so the cases below that read further
            // start at *p.
            p += 2;
            switch (next) {
            case 'n':
                byte = 10;
                break;
            case 'r':
                byte = 13;
                break;
            case 't':
                byte = 9;
                break;
            case 'b':
                byte = 8;
                break;
            case 'f':
                byte = 12;
                break;
            case '\\':
            case '(':
            case ')':
                byte = static_cast<unsigned char>(next);
                break;
            case '\r':
            case '\n':
            case ' ':
                while (*p == '\r' || *p == '\n')
                    ++p;
                break;
            default:
                if (isOctal(next)) {
                    // Up to two more digits follow the first: \053 gives 43, the code of "+". The
                    // mask keeps a value such as \777 within a byte.
                    int value = next - '0';
                    for (int i = 0; i < 2 && isOctal(*p); ++i)
                        value = value * 8 + (*p++ - '0');
                    byte = value & 0xFF;
                } else {
                    // An unknown escape keeps both bytes.
                    pendingWord += '\\';
                    pendingWidth += glyphWidth('\\');
                    byte = static_cast<unsigned char>(next);
                }
                break;
            }
        } else if (c == '(') {
            ++p;
            // The outermost parentheses delimit the string, while nested balanced ones are shown:
            // (a(b)c) gives the word a(b)c.
            if (++depth == 1)
                continue;
            byte = '(';
        } else if (c == ')') {
            ++p;
            if (--depth == 0)
                return p;
            byte = ')';
        } else if (c == ' ') {
            // A space ends the word and is then advanced over by itself, so its width is not part
            // of a word's box.
            ++p;
            if (!pendingWord.empty())
                emitWord(ctm);
            pendingWord.clear();
            pendingWidth = 0.0;
            advance(glyphWidth(32) * fontSize, 0);
            continue;
        } else {
            ++p;
            // Through unsigned char, so codes above 127 do not turn negative and fail the test
            // below.
            byte = static_cast<unsigned char>(c);
        }
        if (byte >= 0) {
            pendingWord += static_cast<char>(byte);
            pendingWidth += glyphWidth(static_cast<uint32_t>(byte));
        }
    }
    // An unclosed string ends at the terminating zero, which also ends the loop in showArray.
    return p;
}

void textState::showString(const char *text, const double *ctm, xmlWordArray *wordList)
{
    words = wordList;
    pendingWord.clear();
    pendingWidth = 0.0;
    if (text == nullptr || ctm == nullptr)
        return;
    readString(text, ctm);
    // The last word has no space after it to send it out.
    if (!pendingWord.empty())
        emitWord(ctm);
}

void textState::showArray(const char *text, const double *ctm, xmlWordArray *wordList)
{
    words = wordList;
    pendingWord.clear();
    pendingWidth = 0.0;
    if (text == nullptr || ctm == nullptr || *text != '[')
        return;
    const char *p = text + 1;
    while (*p != '\0') {
        const char c = *p;
        if (c == '(') {
            // The pending word is kept between strings, so [(He) -20 (llo)] yields the single word
            // Hello, widened by 0.02 when glyphUnits is 1000.
            p = readString(p, ctm);
        } else if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            bool negative = false;
            if (c == '+' || c == '-') {
                negative = c == '-';
                ++p;
            }
            double n = 0.0;
            // Digits build the whole part and then tenths, hundredths and so on: 12.5 is 12 plus 5
            // times 0.1.
            while (*p >= '0' && *p <= '9')
                n = n * 10 + (*p++ - '0');
            if (*p == '.') {
                ++p;
                double scale = 0.1;
                while (*p >= '0' && *p <= '9') {
                    n += (*p++ - '0') * scale;
                    scale *= 0.1;
                }
            }
            if (negative)
                n = -n;
            // Numbers are subtracted from the position, so negative ones open a gap, and -200 or
            // less after a word counts as a word break. At size 10 with glyphUnits 1000, -250 ends
            // the word and moves on by 2.5.
            if (n > -200 || pendingWord.empty()) {
                // Kerning inside a word, in thousandths of the font size.
                pendingWidth -= n / glyphUnits;
            } else {
                // The word goes out first, because the gap must not shift its box.
                emitWord(ctm);
                advance(-n / glyphUnits * fontSize, 0);
            }
        } else if (c == '<') {
            // Hexadecimal strings add no words.
            while (*p != '\0' && *p != '>')
                ++p;
            if (*p == '>')
                ++p;
        } else if (c == ']') {
            break;
        } else {
            // Skips white space and other unknown bytes, so the loop moves forward on input it
            // does not handle.
            ++p;
        }
    }
    if (!pendingWord.empty())
        emitWord(ctm);
}
