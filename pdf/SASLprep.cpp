/*
 * Turns a UTF-8 password into its prepared form, one code point at a time. The text is decoded
 * completely first, then each point is dropped, replaced by a space, refused or copied, according
 * to three constant range tables. The order of these tests matters because the tables overlap.
 */
#include "pdf/SASLprep.h"

#include "pdf/Utf8.h"

#include <vector>

namespace
{

// Both ends are inclusive, so a single character has first equal to last.
struct Range {
    char32_t first;
    char32_t last;
};

bool inRanges(char32_t point, const Range *ranges, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        if (point >= ranges[k].first && point <= ranges[k].last)
            return true;
    }
    return false;
}

// RFC 3454 C.1.2: non-ASCII space characters.
constexpr Range spaces[] = {{0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200B},
                            {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}};

// RFC 3454 B.1: commonly mapped to nothing.
constexpr Range nothing[] = {{0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x1806, 0x1806}, {0x180B, 0x180D},
                             {0x200B, 0x200D}, {0x2060, 0x2060}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}};

// RFC 3454 C.2.1-C.9 (C.1.2 spaces are mapped before this test).
constexpr Range prohibited[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x06DD, 0x06DD},   {0x070F, 0x070F},    {0x180E, 0x180E},
    {0x200C, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2063},   {0x206A, 0x206F},    {0x2FF0, 0x2FFB},
    {0xD800, 0xDFFF},   {0xE000, 0xF8FF},   {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},    {0xFFF9, 0xFFFF},
    {0x1D173, 0x1D17A}, {0x1FFFE, 0x1FFFF}, {0x2FFFE, 0x2FFFF}, {0x3FFFE, 0x3FFFF},  {0x4FFFE, 0x4FFFF},
    {0x5FFFE, 0x5FFFF}, {0x6FFFE, 0x6FFFF}, {0x7FFFE, 0x7FFFF}, {0x8FFFE, 0x8FFFF},  {0x9FFFE, 0x9FFFF},
    {0xAFFFE, 0xAFFFF}, {0xBFFFE, 0xBFFFF}, {0xCFFFE, 0xCFFFF}, {0xDFFFE, 0xDFFFF},  {0xE0001, 0xE0001},
    {0xE0020, 0xE007F}, {0xEFFFE, 0xEFFFF}, {0xF0000, 0xFFFFF}, {0x100000, 0x10FFFF}};

// N is deduced from the table, so ranges can be added without keeping a count.
template <size_t N> bool inTable(char32_t point, const Range (&table)[N])
{
    return inRanges(point, table, N);
}

} // namespace

bool saslPrep(const std::string &utf8, std::string &prepared)
{
    std::vector<char32_t> points;
    if (!decodeUtf8(utf8, points))
        return false;
    prepared.clear();
    for (char32_t point : points) {
        // Removal comes first: U+200B is also listed as a space and U+FEFF as prohibited, yet both
        // must vanish.
        if (inTable(point, nothing))
            continue;
        if (inTable(point, spaces))
            point = 0x20;
        // A refusal here leaves the characters handled so far in prepared, so its content counts
        // only when the result is true.
        if (inTable(point, prohibited))
            return false;
        appendUtf8(point, prepared);
    }
    return true;
}
