// Escaping of PDF text for XML attribute values: the result must parse and
// give back the characters of the input.
#include "inspect/XmlEscape.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(XmlEscape, Table)
{
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"plain text 1.4", "plain text 1.4"},
        {"a\"b&c<d>e'f", "a&quot;b&amp;c&lt;d&gt;e'f"},
        {"&amp;", "&amp;amp;"},
        {"tab\tline\ncr\r", "tab&#x9;line&#xA;cr&#xD;"},
        {std::string("nul\x01"
                     "bell\x07"
                     "esc\x1B"),
         "nul\xEF\xBF\xBD"
         "bell\xEF\xBF\xBD"
         "esc\xEF\xBF\xBD"},
        {"\x7F", "\x7F"},
        // Complete UTF-8 sequences stay as they are.
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        // Single bytes of another encoding are read as Latin-1.
        {"caf\xE9", "caf&#xE9;"},
        {"\x80\xFF", "&#x80;&#xFF;"},
        // Truncated, overlong, surrogate and non-character sequences.
        {"\xC3", "&#xC3;"},
        {"\xE2\x82", "&#xE2;&#x82;"},
        {"\xC0\xAF", "&#xC0;&#xAF;"},
        {"\xED\xA0\x80", "&#xED;&#xA0;&#x80;"},
        {"\xEF\xBF\xBE", "&#xEF;&#xBF;&#xBE;"},
        {"\xF4\x90\x80\x80", "&#xF4;&#x90;&#x80;&#x80;"},
        {"", ""},
    };
    for (const auto &c : cases) {
        std::string out = "x";
        appendEscaped(out, c.input);
        EXPECT_EQ(out, "x" + c.expected) << c.input;
    }
}

} // namespace
