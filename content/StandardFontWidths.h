// Built-in metrics of the 14 standard fonts, for fonts that give no /Widths.
#pragma once

#include <cstdint>

struct StandardFontMetrics {
    const char *name;
    // In thousandths of the font size.
    int16_t ascent;
    int16_t descent;
    // Advance widths in thousandths, indexed by the code of each glyph in the
    // font's built-in encoding; 0 at codes without a glyph.
    uint16_t widths[256];
};

constexpr int standardFontCount = 14;
extern const StandardFontMetrics standardFontMetrics[standardFontCount];

// The row whose name equals name exactly (no slash), or null.
const StandardFontMetrics *findStandardFont(const char *name);
