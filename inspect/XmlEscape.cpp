/*
 * Escapes attribute text in a single pass: needsCare splits it into plain runs, copied whole, and
 * bytes that need a decision. Of these, ASCII bytes go through the switch, and bytes from 0x80 up
 * are tested as the start of a UTF-8 sequence. Output is only appended, so what out already holds
 * stays.
 */
#include "inspect/XmlEscape.h"

#include <cstddef>
#include <cstdint>

namespace
{

const char hexDigits[] = "0123456789ABCDEF";

// Length of the UTF-8 sequence of an XML character starting at text[i], or 0
// when the bytes there are no such sequence (truncated, overlong, a surrogate,
// beyond U+10FFFF, or U+FFFE / U+FFFF).
size_t utf8SequenceLength(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    size_t length = 0;
    uint32_t code = 0;
    uint32_t minimum = 0;
    // Continuation bytes (0x80 to 0xBF) cannot start a sequence, C0 and C1 would only start
    // overlong ones, and F5 and above would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Needs i inside the text: the subtraction then cannot wrap, and the loop below stays within
    // bounds.
    if (text.size() - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const uint8_t next = byte(i + k);
        if ((next & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (next & 0x3Fu);
    }
    // The bytes E0 80 80 decode to 0, below the minimum 0x800 for three bytes, and are refused as
    // overlong.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF)
        return 0;
    return length;
}

// Writes no leading zero: 0x09 gives "&#x9;" and 0xE9 gives "&#xE9;".
void appendCharacterReference(std::string &out, uint8_t value)
{
    out += "&#x";
    if (value >= 0x10)
        out += hexDigits[value >> 4];
    out += hexDigits[value & 0x0Fu];
    out += ';';
}

bool needsCare(uint8_t c)
{
    return c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '"';
}

} // namespace

bool needsEscaping(std::string_view text)
{
    for (const char c : text) {
        if (needsCare(static_cast<uint8_t>(c)))
            return true;
    }
    return false;
}

void appendEscaped(std::string &out, std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        // Copy a run of plain characters at once.
        size_t plain = i;
        while (plain < text.size() && !needsCare(static_cast<uint8_t>(text[plain])))
            ++plain;
        out.append(text.substr(i, plain - i));
        i = plain;
        if (i == text.size())
            break;
        const auto c = static_cast<uint8_t>(text[i]);
        if (c >= 0x80) {
            const size_t length = utf8SequenceLength(text, i);
            if (length == 0) {
                // Only one byte is used up, so the next is judged afresh: C3 41 becomes "&#xC3;A".
                appendCharacterReference(out, c);
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
        case '\n':
        case '\r':
            appendCharacterReference(out, c);
            break;
        default:
            if (c < 0x20)
                out += "\xEF\xBF\xBD";
            else
                out += static_cast<char>(c);
            break;
        }
        ++i;
    }
}
