/*
 * Decodes the UTF-8 to code points, then codeOf maps each one to a byte; the first failure ends
 * the conversion.
 */
#include "pdf/PDFDocEncoding.h"

#include "pdf/Utf8.h"

#include <vector>

namespace
{

// The characters of codes 0x18-0x1F and 0x80-0xA0, where the encoding differs
// from Latin-1; 0 marks a code without a character.
constexpr char32_t low[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char32_t high[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                               0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                               0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                               0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};

// Tables come before the Latin-1 fallback: 0x20AC is high[32] and gives 0xA0, while 0xE9 stays
// 0xE9.
int codeOf(char32_t point)
{
    for (int k = 0; k < 8; ++k) {
        if (low[k] == point)
            return 0x18 + k;
    }
    for (int k = 0; k < 33; ++k) {
        // Without the zero test, U+0000 would match the empty slot and become 0x9F.
        if (high[k] != 0 && high[k] == point)
            return 0x80 + k;
    }
    // Point 0x80 must not pass through, since that byte already means 0x2022.
    const bool undefined = (point >= 0x18 && point <= 0x1F) || point == 0x7F ||
                           (point >= 0x80 && point <= 0xA0) || point == 0xAD || point > 0xFF;
    return undefined ? -1 : static_cast<int>(point);
}

} // namespace

bool toPdfDocEncoding(const std::string &utf8, std::string &encoded)
{
    std::vector<char32_t> points;
    if (!decodeUtf8(utf8, points))
        return false;
    // Invalid UTF-8 returns before this, leaving encoded unchanged; an unmappable character leaves
    // a partial result.
    encoded.clear();
    for (const char32_t point : points) {
        const int code = codeOf(point);
        if (code < 0)
            return false;
        encoded += static_cast<char>(code);
    }
    return true;
}
