#include "extract/pdfImage.h"

#include "content/ColorSpaceKind.h"
#include "extract/ImageToBitmap.h"
#include "extract/pdfDocument.h"
#include "extract/pdfPage.h"
#include "filters/BitmapRegistry.h"
#include "filters/DdbMarker.h"
#include "support/FixtureEncoding.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>
#include <string>

namespace
{

std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// Opens a one-page document that draws /Im1 with the given matrix.
struct OnePage {
    OnePage(PdfBuilder &pdf, int image, const std::string &matrix = "200 0 0 100 0 0")
    {
        pdf.addPage("q " + matrix + " cm /Im1 Do Q", "/XObject << /Im1 " + ref(image) + " >>");
        pdf.writeTo(dir.file("doc.pdf"));
        EXPECT_EQ(document.open(dir.file("doc.pdf").c_str()), 0);
    }
    pdfImage *image() { return document.getPage(0) != nullptr ? document.getPage(0)->getImage(0) : nullptr; }

    TempDir dir;
    pdfDocument document;
};

std::string grayJpeg(int width, int height, unsigned char level)
{
    const std::string pixels(static_cast<size_t>(width) * height, static_cast<char>(level));
    JpegOptions options;
    options.inputColorSpace = JCS_GRAYSCALE;
    options.quality = 75;
    return encodeJpeg(reinterpret_cast<const unsigned char *>(pixels.data()), width, height, 1, options);
}

TEST(pdfImageTest, AccessorsGiveTheGridAndTheDecodedBytes)
{
    PdfBuilder pdf;
    const int image =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8 /Filter /FlateDecode",
                      deflateBytes("ABCDEFGH"));
    OnePage page(pdf, image);
    pdfImage *drawn = page.image();
    ASSERT_NE(drawn, nullptr);
    EXPECT_DOUBLE_EQ(drawn->getWidth(), 200);
    EXPECT_DOUBLE_EQ(drawn->getHeight(), 100);
    EXPECT_NEAR(drawn->getWidth() * drawn->getHRes() / 72, 4, 1e-9);
    EXPECT_NEAR(drawn->getHeight() * drawn->getVRes() / 72, 2, 1e-9);
    EXPECT_EQ(drawn->getColorSpace(), COLORSPACE_DEVICEGRAY);
    EXPECT_EQ(drawn->getBaseColorSpace(), COLORSPACE_NONE);
    EXPECT_EQ(drawn->getBitsPerComponent(), 8);
    EXPECT_FALSE(drawn->isImageMask());
    int32_t length = -1;
    EXPECT_EQ(drawn->getPalette(length), nullptr);
    EXPECT_EQ(length, 0);
    for (int round = 0; round < 2; ++round) {
        unsigned char *bytes = drawn->getData(length);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), static_cast<size_t>(length)), "ABCDEFGH");
        drawn->releaseData();
    }

    // The whole road: decoded bytes to bitmap rows, first row on top.
    int code = 99;
    auto bitmap = imageToBitmap(*drawn, 1.0, &code);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bitmap->row(0)), 4), "ABCD");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bitmap->row(1)), 4), "EFGH");
}

TEST(pdfImageTest, IndexedLookupAsStreamOrString)
{
    struct Case {
        bool asStream;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        PdfBuilder pdf;
        std::string lookup = "<FF000000FF00>";
        if (c.asStream)
            lookup = ref(pdf.addStream("", std::string("\x01\x02\x03\x04\x05\x06", 6)));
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

TEST(pdfImageTest, EncodedDataAndTheFactsForLosslessOutput)
{
    for (const bool encrypted : {false, true}) {
        PdfBuilder pdf;
        const std::string stored = deflateBytes("ABCDEFGH");
        const int mask = pdf.addStream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace "
                                       "/DeviceGray /BitsPerComponent 8",
                                       "12345678");
        const int profile = pdf.addStream("/N 3", "profile");
        const int image = pdf.addStream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace "
                                        "[/ICCBased " +
                                            ref(profile) +
                                            "] /BitsPerComponent 8 /Decode [0 1 0 1 0 1] "
                                            "/Filter [/FlateDecode] /SMask " +
                                            ref(mask),
                                        stored);
        if (encrypted)
            pdf.encrypt();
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
        EXPECT_TRUE(drawn->hasDefaultDecode());
        EXPECT_TRUE(drawn->hasMask());
        EXPECT_EQ(drawn->getIccComponents(), 3);
        // Reading the stored bytes leaves the decoded ones intact.
        int32_t length = 0;
        unsigned char *decoded = drawn->getData(length);
        ASSERT_NE(decoded, nullptr);
        ASSERT_TRUE(drawn->getEncodedData(bytes, filters));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(decoded), static_cast<size_t>(length)), "ABCDEFGH");
    }
}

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
        const int image = pdf.addStream(
            std::string("/Type /XObject /Subtype /Image /Width 1 /Height 1 ") + c.entries, "xxxx");
        OnePage page(pdf, image);
        ASSERT_NE(page.image(), nullptr) << c.entries;
        EXPECT_EQ(page.image()->hasDefaultDecode(), c.isDefault) << c.entries;
        EXPECT_FALSE(page.image()->hasMask());
        EXPECT_EQ(page.image()->getIccComponents(), 0);
    }
}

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
    EXPECT_EQ(code, 99);
}

TEST(pdfImageTest, JpegImagesHandTheirBitmapToTheCaller)
{
    PdfBuilder pdf;
    const int image =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8 /Filter /DCTDecode",
                      grayJpeg(8, 8, 200));
    OnePage page(pdf, image);
    pdfImage *drawn = page.image();
    ASSERT_NE(drawn, nullptr);
    const size_t before = BitmapRegistry::liveCount();
    int32_t length = 0;
    ASSERT_NE(drawn->getData(length), nullptr);
    EXPECT_EQ(length, DdbMarker);
    int code = 99;
    auto bitmap = imageToBitmap(*drawn, 1.0, &code);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(code, 99);
    EXPECT_EQ(bitmap->width(), 8);
    EXPECT_NEAR(bitmap->row(3)[3], 200, 2);
    EXPECT_EQ(BitmapRegistry::liveCount(), before);
    // Once released, the image decodes again into a fresh bitmap.
    drawn->releaseData();
    auto again = imageToBitmap(*drawn, 1.0, &code);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again.get(), bitmap.get());
    drawn->releaseData();
    EXPECT_EQ(BitmapRegistry::liveCount(), before);
}

} // namespace
