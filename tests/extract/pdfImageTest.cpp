/*
 * Builds small PDFs in memory, opens them and checks what an image drawn on a page reports and how
 * it converts to a bitmap. Most tests add the image and whatever it refers to through PdfBuilder,
 * then let OnePage add the page, write the file and open it. From there they go two ways: the
 * accessors and getData on the pdfImage itself, or imageToBitmap followed by a look at rows,
 * palette, alpha and matte. Objects must be added before the dictionaries that name them, since a
 * reference needs the number addStream returns.
 */
#include "extract/pdfImage.h"

#include "content/ColorSpaceKind.h"
#include "extract/ImageToBitmap.h"
#include "extract/pdfDocument.h"
#include "extract/pdfPage.h"
#include "support/FixtureEncoding.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>
#include <string>

namespace
{

// Writes an indirect reference with generation 0, so object 7 becomes "7 0 R".
std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// Opens a one-page document that draws /Im1 with the given matrix.
struct OnePage {
    // The default matrix scales the unit square to 200 by 100 units, so placement size and pixel
    // grid differ in the tests that read both. The open result is checked with EXPECT because the
    // fatal ASSERT macros return from the function and cannot be used in a constructor.
    OnePage(PdfBuilder &pdf, int image, const std::string &matrix = "200 0 0 100 0 0")
    {
        pdf.addPage("q " + matrix + " cm /Im1 Do Q", "/XObject << /Im1 " + ref(image) + " >>");
        pdf.writeTo(dir.file("doc.pdf"));
        EXPECT_EQ(document.open(dir.file("doc.pdf").c_str()), 0);
    }
    // Gives null when the page is missing, so a test asserts on the result before using it. The
    // pointer is used only while this OnePage is alive.
    pdfImage *image() { return document.getPage(0) != nullptr ? document.getPage(0)->getImage(0) : nullptr; }

    // Declared before the document on purpose: members are destroyed in reverse order, so the
    // document goes first and the directory holding its file after it.
    TempDir dir;
    pdfDocument document;
};

// Makes a JPEG of one flat gray level. JPEG is lossy, so callers compare the decoded samples with
// a small tolerance, not for equality.
std::string grayJpeg(int width, int height, unsigned char level)
{
    // Casting the width first makes the product a size_t calculation; 8 x 8 gives 64 one-byte
    // pixels.
    const std::string pixels(static_cast<size_t>(width) * height, static_cast<char>(level));
    JpegOptions options;
    options.inputColorSpace = JCS_GRAYSCALE;
    options.quality = 75;
    return encodeJpeg(reinterpret_cast<const unsigned char *>(pixels.data()), width, height, 1, options);
}

// Separates the two sizes an image has: width and height come from the placement on the page,
// while the 4 x 2 grid shows up only through the resolution.
TEST(pdfImageTest, AccessorsGiveTheGridAndTheDecodedBytes)
{
    PdfBuilder pdf;
    // Eight bits per gray sample and a 4 x 2 grid need 8 bytes, which "ABCDEFGH" fills exactly:
    // "ABCD" is the top row and "EFGH" the one below.
    const int image =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8 /Filter /FlateDecode",
                      deflateBytes("ABCDEFGH"));
    OnePage page(pdf, image);
    pdfImage *drawn = page.image();
    ASSERT_NE(drawn, nullptr);
    EXPECT_DOUBLE_EQ(drawn->getWidth(), 200);
    EXPECT_DOUBLE_EQ(drawn->getHeight(), 100);
    // Size in units times resolution over 72 gives the pixels back: 200 * 1.44 / 72 = 4 across and
    // 100 * 1.44 / 72 = 2 down.
    EXPECT_NEAR(drawn->getWidth() * drawn->getHRes() / 72, 4, 1e-9);
    EXPECT_NEAR(drawn->getHeight() * drawn->getVRes() / 72, 2, 1e-9);
    EXPECT_EQ(drawn->getColorSpace(), COLORSPACE_DEVICEGRAY);
    EXPECT_EQ(drawn->getBaseColorSpace(), COLORSPACE_NONE);
    EXPECT_EQ(drawn->getBitsPerComponent(), 8);
    EXPECT_FALSE(drawn->isImageMask());
    // Starts at -1 so that the 0 expected below proves getPalette sets the length even when it
    // returns null.
    int32_t length = -1;
    EXPECT_EQ(drawn->getPalette(length), nullptr);
    EXPECT_EQ(length, 0);
    // The second round runs after releaseData, so it passes only if getData can produce the bytes
    // again. The loop also ends released, which makes the conversion below start without decoded
    // data.
    for (int round = 0; round < 2; ++round) {
        unsigned char *bytes = drawn->getData(length);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), static_cast<size_t>(length)), "ABCDEFGH");
        drawn->releaseData();
    }

    // The whole road: decoded bytes to bitmap rows, first row on top.
    int code = 99;
    // The code starts at 99, so reading 0 afterwards shows that a successful conversion wrote it.
    auto bitmap = imageToBitmap(*drawn, 1.0, &code);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bitmap->row(0)), 4), "ABCD");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bitmap->row(1)), 4), "EFGH");
}

// An Indexed lookup table may be a stream or a string, and getPalette hands out only the stream
// form. For a string it returns null with length 0, although the colour space and its base are
// still reported, so null does not mean that the image has no palette.
TEST(pdfImageTest, IndexedLookupAsStreamOrString)
{
    struct Case {
        bool asStream;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        PdfBuilder pdf;
        // Two entries of three bytes, FF0000 and 00FF00, matching the highest index 1 in the
        // colour space array.
        std::string lookup = "<FF000000FF00>";
        if (c.asStream)
            lookup = ref(pdf.addStream("", std::string("\x01\x02\x03\x04\x05\x06", 6)));
        // The sample data is built with an explicit length of 2, because its second byte is zero
        // and would otherwise end the string.
        const int image =
            pdf.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                          "/ColorSpace [/Indexed /DeviceRGB 1 " +
                              lookup + "]",
                          std::string("\x01\x00", 2));
        OnePage page(pdf, image);
        pdfImage *drawn = page.image();
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->getColorSpace(), COLORSPACE_INDEXED);
        EXPECT_EQ(drawn->getBaseColorSpace(), COLORSPACE_DEVICERGB);
        EXPECT_EQ(drawn->getBaseComponents(), 3);
        int32_t length = -1;
        unsigned char *palette = drawn->getPalette(length);
        if (c.asStream) {
            ASSERT_NE(palette, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char *>(palette), static_cast<size_t>(length)),
                      std::string("\x01\x02\x03\x04\x05\x06", 6));
        } else {
            EXPECT_EQ(palette, nullptr);
            EXPECT_EQ(length, 0);
        }
    }
}

// The stored bytes must come back still compressed, and identical whether or not the file is
// encrypted: getEncodedData undoes the encryption but leaves the listed filters to the caller.
TEST(pdfImageTest, EncodedDataAndTheFactsForLosslessOutput)
{
    for (const bool encrypted : {false, true}) {
        PdfBuilder pdf;
        const std::string stored = deflateBytes("ABCDEFGH");
        const int mask = pdf.addStream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace "
                                       "/DeviceGray /BitsPerComponent 8",
                                       "12345678");
        const int profile = pdf.addStream("/N 3", "profile");
        // The data inflates to 8 bytes, although 4 x 2 pixels of three components would take 24.
        // The check at the end of the loop expects getData to return just those 8, with no
        // padding.
        const int image = pdf.addStream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace "
                                        "[/ICCBased " +
                                            ref(profile) +
                                            "] /BitsPerComponent 8 /Decode [0 1 0 1 0 1] "
                                            "/Filter [/FlateDecode] /SMask " +
                                            ref(mask),
                                        stored);
        if (encrypted)
            pdf.encrypt();
        // An all-zero matrix leaves the image no size on the page, so the pixel width and height
        // checked below can only come from its dictionary.
        OnePage page(pdf, image, "0 0 0 0 0 0 ");
        pdfImage *drawn = page.image();
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->getPixelWidth(), 4);
        EXPECT_EQ(drawn->getPixelHeight(), 2);
        std::vector<unsigned char> bytes;
        std::vector<std::string> filters;
        ASSERT_TRUE(drawn->getEncodedData(bytes, filters));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), stored);
        EXPECT_EQ(filters, std::vector<std::string>{"/FlateDecode"});
        EXPECT_EQ(drawn->getDecode(), (std::vector<double>{0, 1, 0, 1, 0, 1}));
        // A /Decode entry is present, but 0 to 1 for each of the three components maps every
        // sample to itself, so it counts as default.
        EXPECT_TRUE(drawn->hasDefaultDecode());
        EXPECT_TRUE(drawn->hasMask());
        EXPECT_EQ(drawn->getIccComponents(), 3);
        // Reading the stored bytes leaves the decoded ones intact.
        int32_t length = 0;
        unsigned char *decoded = drawn->getData(length);
        ASSERT_NE(decoded, nullptr);
        // Called while the decoded pointer is still in use; the comparison after it reads through
        // that same pointer.
        ASSERT_TRUE(drawn->getEncodedData(bytes, filters));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(decoded), static_cast<size_t>(length)), "ABCDEFGH");
    }
}

// Whether a /Decode array is the default depends on the colour space and bit depth, not on its
// presence alone. For Indexed images the default runs from 0 to the highest sample value: at 4
// bits that is [0 15], so [0 1] changes the indices. A missing array counts as default.
TEST(pdfImageTest, DecodeArraysThatChangeTheSamplesAreNotDefault)
{
    struct Case {
        const char *entries;
        bool isDefault;
    };
    const Case cases[] = {
        {"/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0]", false},
        {"/ColorSpace /DeviceGray /BitsPerComponent 8", true},
        {"/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] /BitsPerComponent 4 /Decode [0 15]", true},
        {"/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] /BitsPerComponent 4 /Decode [0 1]", false},
    };
    for (const Case &c : cases) {
        PdfBuilder pdf;
        // Four bytes are enough for the one CMYK pixel and more than the other cases need. The
        // samples are not looked at here, only the dictionary facts.
        const int image = pdf.addStream(
            std::string("/Type /XObject /Subtype /Image /Width 1 /Height 1 ") + c.entries, "xxxx");
        OnePage page(pdf, image);
        ASSERT_NE(page.image(), nullptr) << c.entries;
        EXPECT_EQ(page.image()->hasDefaultDecode(), c.isDefault) << c.entries;
        EXPECT_FALSE(page.image()->hasMask());
        EXPECT_EQ(page.image()->getIccComponents(), 0);
    }
}

// The top row's pixels as red, green, blue bytes (gray repeated), however
// the bitmap stores them.
std::vector<int> topRowRgb(const Bitmap &bitmap)
{
    std::vector<int> out;
    const uint8_t *row = bitmap.row(0);
    for (int32_t x = 0; x < bitmap.width(); ++x) {
        if (bitmap.bitCount() == 24) {
            // 24-bit rows hold blue, green, red, so the bytes are read backwards: pixel 1 takes
            // row[5], row[4], row[3].
            out.insert(out.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
            continue;
        }
        unsigned index = row[x];
        // Packed indices start at the high end of a byte. With 1 bit, pixel 10 is in byte 1
        // shifted right by 5; with 4 bits, even pixels use the upper half and odd ones the lower.
        // At 8 bits the byte itself is the index.
        if (bitmap.bitCount() == 1)
            index = (row[x / 8] >> (7 - x % 8)) & 1;
        else if (bitmap.bitCount() == 4)
            index = (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0f;
        // An index beyond the colour table yields a default RgbQuad, so a short table shows up as
        // a wrong colour in the comparison and not as a read past its end.
        const RgbQuad q = index < bitmap.colours.size() ? bitmap.colours[index] : RgbQuad{};
        out.insert(out.end(), {q.red, q.green, q.blue});
    }
    return out;
}

// Builds binary data from plain numbers. Values up to 255 need no cast at the call, and zero bytes
// are kept because each one is appended singly.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// Checks colour spaces that need conversion, one row of 8-bit samples per case, and that no
// converted bitmap carries an ICC profile. That includes ICCBased spaces without /N or with four
// components.
TEST(pdfImageTest, ColourSpacesConvertToGrayOrRgb)
{
    struct Case {
        const char *what;
        std::string space; // the /ColorSpace value; "@" stands for the extra object
        std::string extra; // a stream object's dictionary entries and data, "|" between
        int width;
        std::string samples;
        // Three values for each pixel of the row, so its length must be three times the width.
        std::vector<int> rgb;
        // Largest difference allowed for each single byte; 0 demands an exact match.
        int tolerance;
    };
    // An exponential function with /N 1 is linear: the tint goes straight into the magenta
    // component and the other three inks stay 0.
    const std::string toMagenta = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>";
    // Five colorants to RGB: the first three inputs are kept.
    const std::string firstThree =
        "/FunctionType 4 /Domain [0 1 0 1 0 1 0 1 0 1] /Range [0 1 0 1 0 1]|{ pop pop }";
    // In the Separation case tint 0 gives white, 255 full magenta and 128 a green of 255 - 128 =
    // 127. For DeviceN, the two pops drop 40 and 50 from the stack, leaving 10, 20, 30 as RGB.
    // Indexed over Separation stores the samples 1, 0 in reverse order, so the result starts with
    // entry FF, full magenta, and then shows entry 00, white; a reader that ignored the indices
    // would get the colours the wrong way round.
    const Case cases[] = {
        {"Separation to CMYK",
         "[/Separation /Spot /DeviceCMYK " + toMagenta + "]",
         "",
         3,
         bytes({0, 255, 128}),
         {255, 255, 255, 255, 0, 255, 255, 127, 255},
         0},
        {"DeviceN of five colorants",
         "[/DeviceN [/A /B /C /D /E] /DeviceRGB @]",
         firstThree,
         1,
         bytes({10, 20, 30, 40, 50}),
         {10, 20, 30},
         0},
        // pdfimages shows these Lab colours as 255 255 254, 1 0 0, 120 119 119,
        // 205 110 199, 0 83 0 and 246 189 83.
        {"Lab",
         "[/Lab << /WhitePoint [0.9505 1 1.089] >>]",
         "",
         6,
         bytes({255, 128, 128, 0, 128, 128, 128, 128, 128, 153, 191, 89, 77, 77, 179, 204, 140, 204}),
         {255, 255, 254, 1, 0, 0, 120, 119, 119, 205, 110, 199, 0, 83, 0, 246, 189, 83},
         8},
        // Colours as pdfimages shows them: CalRGB without /Matrix holds X, Y
        // and Z; CalGray without /Gamma holds the luminance.
        {"CalRGB",
         "[/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] >>]",
         "",
         1,
         bytes({10, 20, 30}),
         {0, 19, 23},
         0},
        {"CalGray",
         "[/CalGray << /WhitePoint [0.9505 1 1.089] >>]",
         "",
         2,
         bytes({10, 200}),
         {56, 56, 56, 231, 231, 231},
         2},
        {"ICCBased without /N takes its alternate",
         "[/ICCBased @]",
         "/Alternate /DeviceGray|profile",
         2,
         bytes({10, 200}),
         {10, 10, 10, 200, 200, 200},
         0},
        {"ICCBased CMYK", "[/ICCBased @]", "/N 4|profile", 1, bytes({0, 255, 0, 0}), {255, 0, 255}, 0},
        {"Indexed over Separation",
         "[/Indexed [/Separation /Spot /DeviceCMYK " + toMagenta + "] 1 <00FF>]",
         "",
         2,
         bytes({1, 0}),
         {255, 0, 255, 255, 255, 255},
         0},
        {"Indexed over Lab",
         "[/Indexed [/Lab << /WhitePoint [0.9505 1 1.089] >>] 0 <FF8080>]",
         "",
         1,
         bytes({0}),
         {255, 255, 254},
         2},
    };
    for (const Case &c : cases) {
        PdfBuilder pdf;
        std::string space = c.space;
        // Only cases with an extra object have "|" and "@". The text before the bar becomes the
        // stream's dictionary entries, the rest its data. A case with extra text but no "@" in its
        // space would make replace throw, since find then returns npos.
        if (!c.extra.empty()) {
            const size_t bar = c.extra.find('|');
            const int extra = pdf.addStream(c.extra.substr(0, bar), c.extra.substr(bar + 1));
            space.replace(space.find('@'), 1, ref(extra));
        }
        const int image = pdf.addStream("/Type /XObject /Subtype /Image /Width " + std::to_string(c.width) +
                                            " /Height 1 /BitsPerComponent 8 /ColorSpace " + space,
                                        c.samples);
        OnePage page(pdf, image);
        ASSERT_NE(page.image(), nullptr) << c.what;
        int code = 99;
        auto bitmap = imageToBitmap(*page.image(), 1.0, &code);
        ASSERT_NE(bitmap, nullptr) << c.what << " code " << code;
        const std::vector<int> got = topRowRgb(*bitmap);
        // Must be fatal, because the loop below indexes both vectors by the length of the first.
        ASSERT_EQ(got.size(), c.rgb.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.rgb[i], c.tolerance) << c.what << " byte " << i;
        EXPECT_TRUE(bitmap->iccProfile.empty()) << c.what;
    }
}

// One- and three-component ICCBased images keep their sample values unchanged, and the bitmap
// carries the profile to interpret them. The profile here is arbitrary text, so the test also
// shows that its bytes are inflated and passed on as they are.
TEST(pdfImageTest, IccBasedSamplesKeepTheirProfile)
{
    for (const int n : {1, 3}) {
        PdfBuilder pdf;
        const int profile = pdf.addStream("/N " + std::to_string(n) + " /Filter /FlateDecode",
                                          deflateBytes("an ICC profile"));
        // The sample data is cut to n bytes: just 10 for one component, and 10, 20, 30 for three.
        const int image =
            pdf.addStream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                          "/ColorSpace [/ICCBased " +
                              ref(profile) + "]",
                          bytes({10, 20, 30}).substr(0, static_cast<size_t>(n)));
        OnePage page(pdf, image);
        ASSERT_NE(page.image(), nullptr);
        auto bitmap = imageToBitmap(*page.image(), 1.0, nullptr);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(std::string(bitmap->iccProfile.begin(), bitmap->iccProfile.end()), "an ICC profile");
        // A single gray sample reads back as three equal bytes, since topRowRgb repeats it.
        const std::vector<int> expected =
            n == 1 ? std::vector<int>{10, 10, 10} : std::vector<int>{10, 20, 30};
        EXPECT_EQ(topRowRgb(*bitmap), expected);
    }
}

// Soft masks, stencil masks and colour keys all end up as one alpha byte per pixel, with 0
// transparent and 255 opaque. The colours are left as stored, even when a matte says that they are
// premultiplied.
TEST(pdfImageTest, MasksBecomeTheAlphaChannel)
{
    struct Case {
        const char *what;
        std::string maskEntry; // "@" stands for the mask object
        std::string maskDictionary;
        std::string maskData;
        std::string samples;        // 2 x 2 RGB
        std::vector<uint8_t> alpha; // stored bottom row first
        std::vector<int> topRow;
    };
    // The top row is two red pixels and the bottom row two blue ones, so a colour key on red hides
    // only the top.
    const std::string red4 = bytes({255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255});
    // Alpha lists the bottom row first: the soft mask 0, 64 / 128, 255 is expected as 128, 255, 0,
    // 64. The 1 x 2 mask is stretched across both columns, so 0 / 200 becomes 200, 200, 0, 0. In
    // the stencil, 0x40 has bits 0, 1 for the top row, hence 255, 0 there, and 0x80 gives 0, 255
    // below; /Decode [1 0] swaps every value. The colour key 250-255, 0-5, 0-5 matches red, so the
    // top row gets 0.
    const Case cases[] = {
        {"soft mask",
         "/SMask @",
         "/ColorSpace /DeviceGray /BitsPerComponent 8 /Width 2 /Height 2",
         bytes({0, 64, 128, 255}),
         red4,
         {128, 255, 0, 64},
         {255, 0, 0, 255, 0, 0}},
        {"soft mask of another size",
         "/SMask @",
         "/ColorSpace /DeviceGray /BitsPerComponent 8 /Width 1 /Height 2",
         bytes({0, 200}),
         red4,
         {200, 200, 0, 0},
         {255, 0, 0, 255, 0, 0}},
        {"stencil mask: a set bit masks out",
         "/Mask @",
         "/ImageMask true /Width 2 /Height 2",
         bytes({0x40, 0x80}),
         red4,
         {0, 255, 255, 0},
         {255, 0, 0, 255, 0, 0}},
        {"stencil mask with /Decode [1 0]",
         "/Mask @",
         "/ImageMask true /Decode [1 0] /Width 2 /Height 2",
         bytes({0x40, 0x80}),
         red4,
         {255, 0, 0, 255},
         {255, 0, 0, 255, 0, 0}},
        {"colour key", "/Mask [250 255 0 5 0 5]", "", "", red4, {255, 255, 0, 0}, {255, 0, 0, 255, 0, 0}},
        // Premultiplied with white: black at half opacity is stored as 128.
        {"matte",
         "/SMask @",
         "/ColorSpace /DeviceGray /BitsPerComponent 8 /Width 2 /Height 2 /Matte [1 1 1]",
         bytes({128, 255, 255, 255}),
         bytes({128, 128, 128, 0, 0, 255, 0, 0, 255, 0, 0, 255}),
         {255, 255, 128, 255},
         {128, 128, 128, 0, 0, 255}},
    };
    for (const Case &c : cases) {
        PdfBuilder pdf;
        std::string entry = c.maskEntry;
        // The colour key case has no "@": its /Mask is an array of ranges, so no mask object is
        // added.
        if (entry.find('@') != std::string::npos) {
            const int mask = pdf.addStream("/Type /XObject /Subtype /Image " + c.maskDictionary, c.maskData);
            entry.replace(entry.find('@'), 1, ref(mask));
        }
        const int image = pdf.addStream(
            "/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB " +
                entry,
            c.samples);
        OnePage page(pdf, image);
        ASSERT_NE(page.image(), nullptr) << c.what;
        auto bitmap = imageToBitmap(*page.image(), 1.0, nullptr);
        ASSERT_NE(bitmap, nullptr) << c.what;
        EXPECT_EQ(bitmap->alpha, c.alpha) << c.what;
        const std::vector<int> top = topRowRgb(*bitmap);
        for (size_t i = 0; i < c.topRow.size(); ++i)
            EXPECT_NEAR(top[i], c.topRow[i], 1) << c.what << " byte " << i;
        // Only the matte case may leave a matte behind. Wrapping the name in std::string makes
        // this compare text and not pointers.
        EXPECT_EQ(bitmap->matte.empty(), std::string(c.what) != "matte") << c.what;
    }

    // Premultiplied pixels are kept for the formats without alpha; those with
    // alpha straighten them: black at half opacity over a white matte.
    PdfBuilder matted;
    // Two mask samples: 128 for a half-opaque pixel and 0 for a fully transparent one, the case
    // where the alpha cannot be divided out.
    const int softMask = matted.addStream(
        "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 8 /Width 2 "
        "/Height 1 /Matte [1 1 1]",
        bytes({128, 0}));
    const int premultiplied = matted.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 1 "
                                               "/BitsPerComponent 8 /ColorSpace /DeviceRGB /SMask " +
                                                   ref(softMask),
                                               bytes({128, 128, 128, 9, 9, 9}));
    OnePage mattedPage(matted, premultiplied);
    ASSERT_NE(mattedPage.image(), nullptr);
    auto straight = imageToBitmap(*mattedPage.image(), 1.0, nullptr);
    ASSERT_NE(straight, nullptr);
    EXPECT_EQ(straight->matte, (std::vector<uint8_t>{255, 255, 255}));
    straightenColours(*straight);
    // Clearing the matte records that the colours are no longer premultiplied.
    EXPECT_TRUE(straight->matte.empty());
    const std::vector<int> top = topRowRgb(*straight);
    // Undoing the matte gives 255 + (128 - 255) * 255 / 128, about 2: nearly black, with the
    // remainder due to rounding of the stored 128.
    EXPECT_NEAR(top[0], 2, 1);
    EXPECT_EQ(top[3], 255); // fully transparent: the matte

    // Without a mask the image stays opaque.
    PdfBuilder pdf;
    const int image = pdf.addStream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                                    "/ColorSpace /DeviceGray",
                                    bytes({7}));
    OnePage page(pdf, image);
    ASSERT_NE(page.image(), nullptr);
    auto bitmap = imageToBitmap(*page.image(), 1.0, nullptr);
    ASSERT_NE(bitmap, nullptr);
    // Opaque is expressed by an empty alpha vector, not by one filled with 255.
    EXPECT_TRUE(bitmap->alpha.empty());
}

TEST(pdfImageTest, StencilMasksShowTheirStoredBitsWhereverTheyAreDrawn)
{
    // Four 4 x 1 stencils: an image XObject and an inline image, each drawn
    // from the page and from inside a form. Each has its own bits; whichever
    // polarity its /Decode gives, a set bit shows black (entry 0).
    for (const std::string decode : {"", "/Decode [1 0]"}) {
        PdfBuilder pdf;
        // Four pixels at one bit each fit in the upper half of a single byte; the lower half is
        // padding.
        const std::string stencil =
            "/Type /XObject /Subtype /Image /ImageMask true /Width 4 /Height 1 " + decode;
        const int direct = pdf.addStream(stencil, bytes({0x80}));
        const int inForm = pdf.addStream(stencil, bytes({0x40}));
        const std::string inlineStencil =
            std::string("BI /IM true /W 4 /H 1 ") + (decode.empty() ? "" : "/D [1 0] ");
        // The form maps /S to its own stencil while the page maps the same name to another. The
        // expected bits therefore fail if names inside the form are looked up in the page's
        // resources.
        const std::string formResources = "/Resources << /XObject << /S " + ref(inForm) + " >> >>";
        const int form = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] " + formResources,
                                       "/S Do " + inlineStencil + "ID " + bytes({0xa0}) + " EI");
        // The letter P between ID and EI is the inline image's data, byte 0x50. The page draws its
        // own /S, then the form with two stencils, then this one, which fixes the order of the
        // expected bytes below.
        pdf.addPage("q 40 0 0 10 0 0 cm /S Do Q q 40 0 0 10 0 20 cm /F Do Q q 40 0 0 10 0 40 cm " +
                        inlineStencil + "ID P EI Q",
                    "/XObject << /S " + ref(direct) + " /F " + ref(form) + " >>");
        TempDir dir;
        pdf.writeTo(dir.file("stencils.pdf"));
        pdfDocument document;
        ASSERT_EQ(document.open(dir.file("stencils.pdf").c_str()), 0);
        pdfPage *page = document.getPage(0);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->getImageCount(), 4) << decode;
        const uint8_t expected[] = {0x80, 0x40, 0xa0, 0x50};
        for (int i = 0; i < 4; ++i) {
            auto bitmap = imageToBitmap(*page->getImage(i), 1.0, nullptr);
            ASSERT_NE(bitmap, nullptr) << decode << " image " << i;
            ASSERT_EQ(bitmap->bitCount(), 1);
            EXPECT_EQ(bitmap->colours[0].red, 0);
            // A set stencil bit selects entry 0, so the bitmap holds the complement: 0x80 is
            // expected as 0x70. The mask 0xf0 keeps the padding bits out of the comparison.
            EXPECT_EQ(bitmap->row(0)[0] & 0xf0, 0xf0 & ~expected[i]) << decode << " image " << i;
        }
    }
}

// A placement without width, without height or without both offers no usable size to derive a
// resolution from. The bitmap must still have the 3 x 2 pixels of the dictionary and all their
// samples.
TEST(pdfImageTest, ADegeneratePlacementKeepsTheDictionaryGrid)
{
    for (const std::string matrix : {"2 0 0 0 0 0", "0 0 0 0 0 0", "0 0 0 5 0 0"}) {
        PdfBuilder pdf;
        const int image =
            pdf.addStream("/Type /XObject /Subtype /Image /Width 3 /Height 2 /BitsPerComponent 8 "
                          "/ColorSpace /DeviceGray",
                          "ABCDEF");
        OnePage page(pdf, image, matrix);
        ASSERT_NE(page.image(), nullptr) << matrix;
        auto bitmap = imageToBitmap(*page.image(), 1.0, nullptr);
        ASSERT_NE(bitmap, nullptr) << matrix;
        EXPECT_EQ(bitmap->width(), 3);
        EXPECT_EQ(bitmap->height(), 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(bitmap->row(1)), 3), "DEF");
    }
}

// The same page colour is stored in two ways. Inverted samples 255, 0, 255, 255 pass through
// /Decode [1 0 ...] as 0, 255, 0, 0, which is what the plain file holds directly, so both must end
// as red and blue full and green 0.
TEST(pdfImageTest, CmykJpegsShowTheirColoursWithAndWithoutAnInvertingDecode)
{
    // Ghostscript stores plain CMYK under an Adobe marker and no /Decode;
    // Acrobat Distiller and Photoshop store inverted CMYK and the PDF says
    // /Decode [1 0 1 0 1 0 1 0]. Both are magenta on the page.
    for (const bool inverted : {false, true}) {
        std::string pixels;
        for (int i = 0; i < 64; ++i)
            pixels += inverted ? bytes({255, 0, 255, 255}) : bytes({0, 255, 0, 0});
        // Quality 100 and a single flat colour keep the JPEG loss within the tolerance of 3 used
        // below. Both variants carry the Adobe marker, so it cannot serve to tell them apart.
        JpegOptions options;
        options.inputColorSpace = JCS_CMYK;
        options.quality = 100;
        options.adobeMarker = 1;
        const std::string jpeg =
            encodeJpeg(reinterpret_cast<const unsigned char *>(pixels.data()), 8, 8, 4, options);
        PdfBuilder pdf;
        const int image =
            pdf.addStream(std::string("/Type /XObject /Subtype /Image /Width 8 /Height 8 "
                                      "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode") +
                              (inverted ? " /Decode [1 0 1 0 1 0 1 0]" : ""),
                          jpeg);
        OnePage page(pdf, image);
        ASSERT_NE(page.image(), nullptr);
        auto bitmap = imageToBitmap(*page.image(), 1.0, nullptr);
        ASSERT_NE(bitmap, nullptr);
        const std::vector<int> top = topRowRgb(*bitmap);
        EXPECT_NEAR(top[0], 255, 3) << inverted;
        EXPECT_NEAR(top[1], 0, 3) << inverted;
        EXPECT_NEAR(top[2], 255, 3) << inverted;
    }
}

TEST(pdfImageTest, DataIsDecodedOnlyAsFarAsTheGridNeeds)
{
    // 4 x 2 gray samples need 8 bytes; the data inflates to a megabyte.
    PdfBuilder pdf;
    const int image =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8 /Filter /FlateDecode",
                      deflateBytes(std::string(1 << 20, 'x')));
    OnePage page(pdf, image);
    ASSERT_NE(page.image(), nullptr);
    int32_t length = 0;
    ASSERT_NE(page.image()->getData(length), nullptr);
    EXPECT_EQ(length, 8);
    auto bitmap = imageToBitmap(*page.image(), 1.0, nullptr);
    ASSERT_NE(bitmap, nullptr);
    // The second row is bytes 4 to 7, the last ones the limit lets through, so stopping early has
    // not cost the grid any samples.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bitmap->row(1)), 4), "xxxx");
}

// Broken data does not keep the image off the page; the failure appears only when the samples are
// asked for.
TEST(pdfImageTest, UndecodableDataIsNull)
{
    PdfBuilder pdf;
    const int image =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8 /Filter /FlateDecode",
                      "this is not deflated");
    OnePage page(pdf, image);
    ASSERT_NE(page.image(), nullptr);
    int32_t length = -1;
    EXPECT_EQ(page.image()->getData(length), nullptr);
    int code = 99;
    EXPECT_EQ(imageToBitmap(*page.image(), 1.0, &code), nullptr);
    // The code keeps its starting value when the samples cannot be decoded. A caller has to test
    // the returned bitmap, as the code alone does not report this failure.
    EXPECT_EQ(code, 99);
}

TEST(pdfImageTest, JpegImagesGiveTheirSamples)
{
    PdfBuilder pdf;
    const int image =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8 /Filter /DCTDecode",
                      grayJpeg(8, 8, 200));
    OnePage page(pdf, image);
    pdfImage *drawn = page.image();
    ASSERT_NE(drawn, nullptr);
    int32_t length = 0;
    const unsigned char *samples = drawn->getData(length);
    ASSERT_NE(samples, nullptr);
    // Fatal because the next line reads samples[27]. That is row 3, column 3 of an 8-wide image (3
    // * 8 + 3), the same pixel checked in the bitmap below.
    ASSERT_EQ(length, 64);
    EXPECT_NEAR(samples[27], 200, 2);
    int code = 99;
    auto bitmap = imageToBitmap(*drawn, 1.0, &code);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(code, IMAGETOBITMAP_OK);
    EXPECT_EQ(bitmap->width(), 8);
    EXPECT_NEAR(bitmap->row(3)[3], 200, 2);
    // Once released, the image decodes again.
    drawn->releaseData();
    EXPECT_NE(imageToBitmap(*drawn, 1.0, &code), nullptr);
    drawn->releaseData();
}

} // namespace
