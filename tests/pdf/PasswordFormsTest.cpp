// The forms a password takes: SASLprep for revisions 5 and 6, PDFDocEncoding
// for the older ones.
#include "pdf/PDFDocEncoding.h"
#include "pdf/SASLprep.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(PasswordFormsTest, SaslPrepMapsSpacesDropsInvisiblesAndRefusesProhibited)
{
    struct Case {
        std::string in;
        bool ok;
        std::string out;
    };
    const Case cases[] = {
        {"plain", true, "plain"},
        {"", true, ""},
        {"a\xc2\xa0"
         "b",
         true, "a b"}, // no-break space
        {"a\xe3\x80\x80"
         "b",
         true, "a b"}, // ideographic space
        {"I\xc2\xad"
         "X",
         true, "IX"}, // soft hyphen: nothing
        {"x\xe2\x80\x8b"
         "y",
         true, "xy"}, // zero width space: nothing
        {"\xc3\xa9\xe2\x82\xac", true, "\xc3\xa9\xe2\x82\xac"},
        {"tab\there", false, ""},     // control character
        {"x\xee\x80\x80", false, ""}, // private use
        {"bad\xc3", false, ""},       // not UTF-8
        {"\xc0\xaf", false, ""},      // overlong form
        {"\xed\xa0\x80", false, ""},  // surrogate
    };
    for (const Case &c : cases) {
        std::string prepared;
        EXPECT_EQ(saslPrep(c.in, prepared), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(prepared, c.out) << c.in;
        }
    }
}

TEST(PasswordFormsTest, PdfDocEncodingOfUtf8)
{
    struct Case {
        std::string in;
        bool ok;
        std::string out;
    };
    const Case cases[] = {
        {"owner", true, "owner"},
        {"\xc3\xa9\xc3\xbf", true, "\xe9\xff"},         // Latin-1 letters keep their codes
        {"\xe2\x82\xac\xe2\x80\xa2", true, "\xa0\x80"}, // euro sign, bullet
        {"\xcb\x98", true, "\x18"},                     // breve
        {std::string("a\0b", 3), true, std::string("a\0b", 3)},
        {"\xc2\xad", false, ""},     // soft hyphen has no code
        {"\xe4\xb8\xad", false, ""}, // CJK
        {"\xff", false, ""},         // not UTF-8
    };
    for (const Case &c : cases) {
        std::string encoded;
        EXPECT_EQ(toPdfDocEncoding(c.in, encoded), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(encoded, c.out) << c.in;
        }
    }
}

} // namespace
