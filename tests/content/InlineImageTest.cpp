/*
 * Checks that an inline image in page content becomes a stream with full-length keys and names,
 * that its data is cut at the right EI, and that the content after it can still be read. The tests
 * write content as a string and give it to readFrom, which consumes BI, hands the same tokenizer
 * to readInlineImage and then drains that tokenizer into rest. A wrong end of the data therefore
 * shows twice, in the stream's bytes and in the tokens that follow.
 */
#include "content/InlineImage.h"

#include "ContentFixtures.h"
#include "content/ContentTokenizer.h"
#include "content/PdfValue.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct Read {
    std::unique_ptr<PDFXStream> stream;
    std::string rest; // the tokens after the image
};

Read readFrom(FixtureFile &doc, const std::string &content, PDFXDictionary *colorSpaces = nullptr)
{
    ContentTokenizer tokens(content.data(), content.size());
    const char *first = tokens.next();
    // readInlineImage is called with BI already consumed. EXPECT is used because a failing ASSERT
    // returns without a value, which does not compile in a function that returns one.
    EXPECT_STREQ(first, "BI");
    Read read;
    read.stream = readInlineImage(&doc.file, tokens, colorSpaces);
    // The tokens are joined by single spaces, so the original white space does not show in rest.
    while (const char *token = tokens.next())
        read.rest += std::string(read.rest.empty() ? "" : " ") + token;
    return read;
}

std::string data(PDFXStream &stream)
{
    // The length is given explicitly because image bytes may contain a zero, which would end a C
    // string early. The stream and its streamData must exist; neither is checked here.
    return std::string(reinterpret_cast<const char *>(stream.streamData->data.get()),
                       static_cast<size_t>(stream.streamData->length));
}

std::string nameOf(const PDFXObject *value)
{
    // A std::string must not be built from a null pointer, so a missing value and a value without
    // a name both read as empty text and show up as a failed comparison.
    return value != nullptr && value->getName() != nullptr ? value->getName() : "";
}

TEST(InlineImageTest, AbbreviationsAreExpanded)
{
    FixtureFile doc;
    const Read read = readFrom(doc, "BI /W 4 /H 2 /BPC 8 /CS /G /F [/AHx /Fl] /DP [null << /Predictor 1 >>] "
                                    "/D [1 0] /IM false /I true ID 00>\nEI Q");
    ASSERT_NE(read.stream, nullptr);
    const PDFXStream &stream = *read.stream;
    EXPECT_EQ(stream.lookup("/Width")->getNumber(), 4);
    EXPECT_EQ(stream.lookup("/Height")->getNumber(), 2);
    EXPECT_EQ(stream.lookup("/BitsPerComponent")->getNumber(), 8);
    EXPECT_EQ(nameOf(stream.lookup("/ColorSpace")), "/DeviceGray");
    const auto *filters = static_cast<const PDFXArray *>(stream.lookup("/Filter"));
    ASSERT_EQ(arrayCount(filters), 2);
    EXPECT_EQ(nameOf(filters->items.at(0)), "/ASCIIHexDecode");
    EXPECT_EQ(nameOf(filters->items.at(1)), "/FlateDecode");
    EXPECT_EQ(stream.lookup("/DecodeParms")->type, PDFX_ARRAY);
    EXPECT_EQ(stream.lookup("/Decode")->type, PDFX_ARRAY);
    EXPECT_EQ(stream.lookup("/ImageMask")->type, PDFX_BOOLEAN);
    EXPECT_NE(stream.lookup("/Interpolate"), nullptr);
    EXPECT_EQ(read.rest, "Q");
}

TEST(InlineImageTest, ColourSpacesNamedFromTheResources)
{
    FixtureFile doc;
    const int lookup = doc.add("(abcdef)");
    PDFXDictionary *spaces =
        doc.dictionary("<< /CS0 [/Indexed /DeviceRGB 1 " + ref(lookup) + "] /CS1 /DeviceCMYK >>");
    struct Case {
        const char *space;
        std::string family;
        std::string base;
    };
    // Index 1 is the highest, so a palette holds two colours: 2 * 3 = 6 bytes over RGB and 2 * 4 =
    // 8 over CMYK. A base inside an inline array is looked up too: /CS1 becomes /DeviceCMYK. A
    // name found nowhere is kept as it is.
    const Case cases[] = {{"/CS0", "/Indexed", "/DeviceRGB"},
                          {"/CS1", "/DeviceCMYK", ""},
                          {"[/I /RGB 1 <616263646566>]", "/Indexed", "/DeviceRGB"},
                          {"[/I /CS1 1 (abcdefgh)]", "/Indexed", "/DeviceCMYK"},
                          {"/CMYK", "/DeviceCMYK", ""},
                          {"/Unknown", "/Unknown", ""}};
    for (const Case &c : cases) {
        const Read read =
            readFrom(doc, std::string("BI /W 1 /H 1 /BPC 8 /CS ") + c.space + " ID x EI", spaces);
        ASSERT_NE(read.stream, nullptr) << c.space;
        PDFXObject *space = read.stream->lookup("/ColorSpace");
        if (space->type == PDFX_ARRAY) {
            const auto *array = static_cast<const PDFXArray *>(space);
            EXPECT_EQ(nameOf(array->items.at(0)), c.family) << c.space;
            EXPECT_EQ(nameOf(array->items.at(1)), c.base) << c.space;
        } else {
            EXPECT_EQ(nameOf(space), c.family) << c.space;
        }
    }
}

TEST(InlineImageTest, EndOfDataFoundRobustly)
{
    FixtureFile doc;
    struct Case {
        const char *label;
        std::string content;
        std::string data;
        std::string rest;
    };
    const std::string binary("\x01 EI \x02\x03", 7); // an EI inside the data
    // The grid gives the length of unfiltered data: 9 one-bit pixels fill 2 bytes a row, so 2 rows
    // take 4 bytes, here 0x01, a space, E and I. With /L 3 no EI follows the third byte, so the 7
    // bytes of the grid count instead. The run-length literal is split because E is a hexadecimal
    // digit and would be taken into the \x01 escape.
    const Case cases[] = {
        {"by /L", "BI /W 7 /H 1 /BPC 8 /CS /G /F /Fl /L 7 ID " + binary + "\nEI Q", binary, "Q"},
        {"by the grid", "BI /W 7 /H 1 /BPC 8 /CS /G ID " + binary + " EI Q", binary, "Q"},
        {"by the grid, 1-bit mask", "BI /W 9 /H 2 /IM true ID \x01 EI  EI q", "\x01 EI", "q"},
        {"a wrong /L falls back", "BI /W 7 /H 1 /BPC 8 /CS /G /L 3 ID " + binary + " EI Q", binary, "Q"},
        {"by the hex end", "BI /W 1 /H 1 /BPC 8 /CS /G /F /AHx ID 4 1>EI Q", "4 1>", "Q"},
        {"by the ASCII85 end", "BI /W 1 /H 1 /BPC 8 /CS /G /F /A85 ID EI~>\nEI Q", "EI~>", "Q"},
        {"by run-length data",
         "BI /W 2 /H 1 /BPC 8 /CS /G /F /RL ID \x01"
         "EI\x80 EI Q",
         "\x01"
         "EI\x80",
         "Q"},
        {"by an EI followed by an operator", "BI /W 1 /H 1 /F /Fl ID x EI \x05\xff EI 10 0 0 10 0 0 cm",
         "x EI \x05\xff", "10 0 0 10 0 0 cm"},
        {"at the end of the content", "BI /W 1 /H 1 /F /Fl ID xyz EI", "xyz", ""},
        {"compact dictionary", "BI/W 1/H 1/BPC 8/CS/G ID x EI Q", "x", "Q"},
    };
    for (const Case &c : cases) {
        const Read read = readFrom(doc, c.content);
        ASSERT_NE(read.stream, nullptr) << c.label;
        EXPECT_EQ(data(*read.stream), c.data) << c.label;
        EXPECT_EQ(read.rest, c.rest) << c.label;
    }
}

TEST(InlineImageTest, BrokenImagesGiveNothing)
{
    FixtureFile doc;
    const std::string broken[] = {"BI /W 1 /H 1", "BI /W 1 /H 1 ID \x01\x02", "BI /W [1 2 /H << /A ID x EI"};
    for (const std::string &content : broken)
        readFrom(doc, content); // no crash; whatever is read ends at the content's end
    EXPECT_EQ(readFrom(doc, "BI /W 1 /H 1").stream, nullptr);
    // The 18 characters are the 16 up to and including the space after ID, plus two data bytes.
    // With no EI behind them there is no image.
    EXPECT_EQ(readFrom(doc, std::string("BI /W 1 /H 1 ID \x01\x02", 18)).stream, nullptr);
}

} // namespace
