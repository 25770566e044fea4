#include "filters/Filter.h"

#include "filters/DdbMarker.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

bool apply(const char *name, const std::string &input, std::string &result, int32_t length)
{
    FilterBuffer out;
    int32_t outLength = -1;
    const bool ok = applyFilter(name, nullptr, reinterpret_cast<const unsigned char *>(input.data()), length,
                                out, outLength);
    if (ok)
        result.assign(reinterpret_cast<const char *>(out.get()), static_cast<size_t>(outLength));
    return ok;
}

bool apply(const char *name, const std::string &input, std::string &result)
{
    return apply(name, input, result, static_cast<int32_t>(input.size()));
}

TEST(FilterChain, DispatchesByFullName)
{
    struct Case {
        const char *name;
        std::string input;
        std::string expected;
    };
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
    FilterBuffer out;
    int32_t outLength = 7;
    EXPECT_FALSE(applyFilter(nullptr, nullptr, nullptr, 0, out, outLength));
    EXPECT_EQ(outLength, 0);
}

TEST(FilterChain, FiltersRefuseTheMarkerLengthOfADctResult)
{
    // A filter listed after /DCTDecode receives the held length, DdbMarker.
    const char *names[] = {"/ASCIIHexDecode", "/ASCII85Decode", "/FlateDecode", "/RunLengthDecode",
                           "/DCTDecode"};
    const std::string handle(4, '\x01');
    for (const char *name : names) {
        std::string result;
        EXPECT_FALSE(apply(name, handle, result, DdbMarker)) << name;
    }
}

} // namespace
