/*
 * Checks how the standard FilterDecoder picks a filter by its PDF name, passes decode parameters
 * on and reports failure. Small inputs with known output go through its apply method, mostly by
 * way of a helper that turns the result into a string.
 */
#include "filters/FilterDecoder.h"

#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXNumber.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Decodes without parameters and without an output limit. The result is assigned only on success,
// so after a failure it keeps its earlier content.
bool apply(const char *name, const std::string &input, std::string &result)
{
    DecodedBytes out;
    const bool ok = FilterDecoder::standard().apply(
        name, nullptr, reinterpret_cast<const unsigned char *>(input.data()), input.size(), SIZE_MAX, out);
    if (ok)
        result.assign(reinterpret_cast<const char *>(out.data.get()), out.length);
    return ok;
}

TEST(FilterChain, DispatchesByFullName)
{
    struct Case {
        const char *name;
        std::string input;
        std::string expected;
    };
    // In the run-length case 0x81 is 129, which means 257 - 129 = 128 copies of the next byte. The
    // Flate data contains zero bytes, so its length is given explicitly.
    const Case cases[] = {
        {"/ASCIIHexDecode", "4142>", "AB"},
        {"/ASCII85Decode", "FCfN8~>", "test"},
        {"/RunLengthDecode", std::string("\x81", 1) + "x", std::string(128, 'x')},
        {"/FlateDecode", std::string("\x78\x9c\x73\x74\x02\x00\x00\xc6\x00\x84", 10), "AB"},
    };
    for (const Case &c : cases) {
        std::string result;
        ASSERT_TRUE(apply(c.name, c.input, result)) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

TEST(FilterChain, FaxRowsReadZeroAsBlackUnlessBlackIsOne)
{
    // Group 4, 8 columns: two all-white rows (one vertical code each), then
    // the end-of-block codes.
    const unsigned char fax[] = {0xc0, 0x04, 0x00, 0x40};
    struct Case {
        int blackIs1; // -1: absent
        unsigned char white;
    };
    for (const Case c : {Case{-1, 0xff}, Case{0, 0xff}, Case{1, 0x00}}) {
        PDFXDictionary params;
        // A negative /K selects Group 4 coding.
        params.add(PDFXDictionary::copyKey("/K"), new PDFXNumber(-1));
        params.add(PDFXDictionary::copyKey("/Columns"), new PDFXNumber(8));
        if (c.blackIs1 >= 0) {
            auto *flag = new PDFXBoolean;
            flag->value = c.blackIs1;
            params.add(PDFXDictionary::copyKey("/BlackIs1"), flag);
        }
        DecodedBytes out;
        ASSERT_TRUE(
            FilterDecoder::standard().apply("/CCITTFaxDecode", &params, fax, sizeof fax, SIZE_MAX, out))
            << c.blackIs1;
        // Eight columns at one bit each make one byte per row, so two rows are two bytes.
        ASSERT_EQ(out.length, 2u);
        EXPECT_EQ(out.data[0], c.white) << c.blackIs1;
        EXPECT_EQ(out.data[1], c.white) << c.blackIs1;
    }
}

// Names must match exactly, including the leading slash, letter case and absence of trailing
// spaces; the short forms used in inline images are not accepted here.
TEST(FilterChain, UnknownAndAbbreviatedNamesFail)
{
    const char *names[] = {"/AHx",
                           "/A85",
                           "/Fl",
                           "/RL",
                           "/DCT",
                           "/LZW",
                           "/CCF",
                           "/asciihexdecode",
                           "ASCIIHexDecode",
                           "/ASCIIHexDecode ",
                           "/Crypt",
                           ""};
    for (const char *name : names) {
        std::string result;
        EXPECT_FALSE(apply(name, "4142>", result)) << name;
    }
    DecodedBytes out;
    // A stale length that a failing call must reset to 0, even when the name is null.
    out.length = 7;
    EXPECT_FALSE(FilterDecoder::standard().apply(nullptr, nullptr, nullptr, 0, SIZE_MAX, out));
    EXPECT_EQ(out.length, 0u);
}

} // namespace
