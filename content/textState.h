// textState: the text matrices, spacing and font metrics the content
// interpreter keeps while it collects words, and the rules that cut shown
// strings into words with their boxes on the page.
#pragma once

#include "content/xmlWord.h"

#include <cstdint>
#include <string>

class PDFXFile;
class PDFXObject;

class textState
{
  public:
    explicit textState(PDFXFile *document) : file(document) {}

    // BT, Tm, Td, TD, T*.
    void beginText();
    void setTextMatrix(double a, double b, double c, double d, double e, double f);
    void moveText(double tx, double ty);
    void moveTextSetLeading(double tx, double ty);
    void nextLine();
    // Tf; fontDictionary may be null (or a reference, which is resolved).
    void setFont(PDFXObject *fontDictionary, double size);
    // Tc, Tw, Tz (percent), TL, Ts: stored as given.
    void setCharSpacing(double value) { charSpacing = value; }
    void setWordSpacing(double value) { wordSpacing = value; }
    void setHorizontalScaling(double value) { horizontalScaling = value; }
    void setLeading(double value) { leading = value; }
    void setRise(double value) { rise = value; }

    // Advance of a code per unit of font size, with the spacings. With a font
    // size of 0 the spacings add nothing (instead of dividing by zero).
    double glyphWidth(uint32_t code) const;

    // Tj: text points at the "(" of the operand; TJ: at its "[". The operand
    // ends at its closing bracket or at the terminating zero. ctm is six
    // numbers; the words found are appended to wordList.
    void showString(const char *text, const double *ctm, xmlWordArray *wordList);
    void showArray(const char *text, const double *ctm, xmlWordArray *wordList);

    double charSpacing = 0.0;
    double wordSpacing = 0.0;
    double horizontalScaling = 100.0;
    double leading = 0.0;
    double fontSize = 0.0;
    double rise = 0.0;
    double textMatrix[6] = {1, 0, 0, 1, 0, 0};
    double lineMatrix[6] = {1, 0, 0, 1, 0, 0};
    uint32_t firstChar = 0;
    uint32_t lastChar = 0;
    // The font's /Widths array, lent by the document, or null.
    PDFXObject *widths = nullptr;
    // The 256 built-in widths of a standard font, or null.
    const uint16_t *standardWidths = nullptr;
    double ascent = 0.0;
    double descent = 0.0;
    double missingWidth = 0.0;
    // Glyph-space units per text-space unit; meaningful once a width table is set.
    double glyphUnits = 1000.0;
    PDFXFile *file;
    xmlWordArray *words = nullptr;

  private:
    // Reads one literal string starting at "(" into the pending word, emitting
    // words at spaces. Returns the position after the string.
    const char *readString(const char *text, const double *ctm);
    void emitWord(const double *ctm);
    void advance(double tx, double ty);

    std::string pendingWord;
    double pendingWidth = 0.0;
};
