/*
 * Checks that an image handed out in bands of rows gives exactly what its conversion in one piece
 * gives, and that bands are refused where they cannot. Each case is written as a one-page PDF
 * file, opened again, and its image is given both to ImageBands::open and to imageToBitmap, whose
 * result serves as the expected answer. A pass uses up its bands, so every further pass over the
 * same image opens them anew. The later tests cover large grids with little data and the size of
 * the bands.
 */
#include "extract/ImageBands.h"

#include "extract/ImageToBitmap.h"
#include "extract/pdfDocument.h"
#include "extract/pdfPage.h"
#include "support/FixtureEncoding.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <string>

namespace
{

std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// count bytes of few values with runs, as image samples have.
std::string samples(size_t count, unsigned seed)
{
    // The raw generator output is used with %, not a distribution, because the standard fixes the
    // sequence of mt19937 for a seed, so a case has the same data on every platform. The seven
    // values are 0, 41, 82 and so on up to 246, which all fit a byte.
    std::mt19937 random(seed);
    std::string data;
    for (size_t i = 0; i < count; ++i)
        data += static_cast<char>(random() % 7 * 41);
    return data;
}

// A document whose first page draws one image.
struct OneImage {
    // The constructor writes and opens the file at once. It can only use EXPECT, as ASSERT returns
    // from the function and a constructor does not allow that, so tests assert that image() is not
    // null before they use it.
    OneImage(const std::string &dictionary, const std::string &data,
             const std::function<void(PdfBuilder &, std::string &)> &extra = nullptr)
    {
        // extra runs before the image is added, so that it can add objects of its own, such as a
        // mask or a lookup table, and append references to their numbers to entries. It works on a
        // copy of the dictionary, and an empty function is skipped.
        PdfBuilder pdf;
        std::string entries = dictionary;
        if (extra)
            extra(pdf, entries);
        const int image = pdf.addStream("/Type /XObject /Subtype /Image " + entries, data);
        pdf.addPage("q 10 0 0 10 0 0 cm /Im1 Do Q", "/XObject << /Im1 " + ref(image) + " >>");
        pdf.writeTo(dir.file("doc.pdf"));
        EXPECT_EQ(document.open(dir.file("doc.pdf").c_str()), 0);
    }
    pdfImage *image() { return document.getPage(0) != nullptr ? document.getPage(0)->getImage(0) : nullptr; }

    // Declared before document, so it is destroyed after it: the folder outlives the document that
    // was opened from a file in it.
    TempDir dir;
    pdfDocument document;
};

// Every band's rows, in order, are the whole bitmap's rows, with its depth,
// colours and profile.
void expectBandsGiveTheBitmap(ImageBands &bands, const Bitmap &whole)
{
    // An ASSERT here leaves only this helper, not the test that called it. Width and depth must
    // agree before the rows are compared, because the comparison takes its length from the whole
    // bitmap.
    ASSERT_EQ(bands.width(), whole.width());
    ASSERT_EQ(bands.height(), whole.height());
    ASSERT_EQ(bands.bitCount(), whole.bitCount());
    EXPECT_EQ(bands.iccProfile(), whole.iccProfile);
    int32_t y = 0;
    int count = 0;
    while (const Bitmap *band = bands.next()) {
        ++count;
        ASSERT_EQ(band->width(), whole.width());
        ASSERT_EQ(band->colours.size(), whole.colours.size());
        // The sizes were asserted equal just above, so the index is valid in both palettes. Each
        // band must carry the full palette, not just the first one.
        for (size_t i = 0; i < whole.colours.size(); ++i) {
            const RgbQuad &a = band->colours[i], &b = whole.colours[i];
            EXPECT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue) << "colour " << i;
        }
        // y runs on across the bands while r starts again in each, so a band that repeats or skips
        // a row shows up as a mismatch from there on.
        for (int32_t r = 0; r < band->height(); ++r, ++y) {
            ASSERT_LT(y, whole.height());
            // Compares the full stride, so any padding bytes at the end of a row must match as
            // well.
            EXPECT_EQ(std::memcmp(band->row(r), whole.row(y), whole.stride()), 0) << "row " << y;
        }
    }
    // Catches bands that end too early; the ASSERT_LT in the loop catches rows beyond the last.
    EXPECT_EQ(y, whole.height());
    EXPECT_GT(count, 1); // several bands, so that their seams are tested
    EXPECT_FALSE(bands.failed());
}

TEST(ImageBandsTest, BandsGiveTheWholeConversion)
{
    // An odd width leaves unused bits at the end of packed rows: 23 pixels take 3 bytes at 1 bit,
    // 6 at 2 bits and 12 at 4 bits, which are the row sizes used in the cases below. An RGB row is
    // 69 bytes, more than the 40 asked for per band, so a band has to hold a row even when it
    // exceeds the request.
    const int w = 23, h = 17;
    const std::string rgb = samples(w * h * 3, 1);
    const std::string cmyk = samples(w * h * 4, 2);
    std::string pixels = samples(w * h * 3, 3);
    const std::string jpeg = encodeJpeg(reinterpret_cast<const unsigned char *>(pixels.data()), w, h, 3);
    const std::string grid = "/Width " + std::to_string(w) + " /Height " + std::to_string(h);
    // The short cases end inside a row. The cut RGB data has 703 of 1173 bytes: ten full rows of
    // 69, four pixels and one more byte. The short gray data has 46 bytes: fifteen rows of 3 and
    // one byte of the next. The 4-bit indexed samples also hold indexes past the palette's last
    // entry, 3: the byte 41 is 0x29, whose low half is 9.
    const struct {
        const char *what;
        std::string dictionary;
        std::string data;
        std::function<void(PdfBuilder &, std::string &)> extra = nullptr;
    } cases[] = {
        {"RGB Flate", grid + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
         deflateBytes(rgb)},
        {"RGB Flate, data cut short",
         grid + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
         deflateBytes(rgb.substr(0, rgb.size() * 3 / 5))},
        {"RGB of 16 bits, stored", grid + " /ColorSpace /DeviceRGB /BitsPerComponent 16",
         samples(w * h * 6, 4)},
        {"gray of 1 bit, stored, short", grid + " /ColorSpace /DeviceGray /BitsPerComponent 1",
         samples(3 * h - 5, 5)},
        {"inverted gray",
         grid + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0] /Filter /FlateDecode",
         deflateBytes(samples(w * h, 6))},
        {"stencil mask", grid + " /ImageMask true", samples(3 * h, 7)},
        {"CMYK with PNG rows in a filter array",
         grid +
             " /ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter [/FlateDecode] /DecodeParms [<< "
             "/Predictor 12 /Colors 4 /Columns " +
             std::to_string(w) + " >>]",
         deflateBytes(pngUpRows(cmyk, w * 4))},
        {"indexed, 4 bits",
         grid + " /ColorSpace [/Indexed /DeviceRGB 3 <FF0000 00FF00 0000FF 808080>] "
                "/BitsPerComponent 4 /Filter /FlateDecode",
         deflateBytes(samples(12 * h, 8))},
        {"indexed, 2 bits, lookup stream", grid + " /BitsPerComponent 2", samples(6 * h, 9),
         [](PdfBuilder &pdf, std::string &entries) {
             // Four entries of three bytes, one for each value of a 2-bit sample. The literal must
             // not contain a zero byte, which would end the string early.
             const int lookup = pdf.addStream("", "\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0\xc0");
             entries += " /ColorSpace [/Indexed /DeviceRGB 3 " + ref(lookup) + "]";
         }},
        {"Lab", grid + " /ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] >>] /BitsPerComponent 8",
         samples(w * h * 3, 10)},
        {"ICC-based RGB", grid + " /BitsPerComponent 8 /Filter /FlateDecode", deflateBytes(rgb),
         [](PdfBuilder &pdf, std::string &entries) {
             // The stream holds plain text, not a real profile; the test only needs the bands and
             // the whole bitmap to report the same profile.
             const int profile = pdf.addStream("/N 3", "an ICC profile");
             entries += " /ColorSpace [/ICCBased " + ref(profile) + "]";
         }},
        {"JPEG", grid + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode", jpeg},
        {"JPEG whose dictionary says gray",
         grid + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode", jpeg},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        OneImage doc(c.dictionary, c.data, c.extra);
        ASSERT_NE(doc.image(), nullptr);
        // Bands of a row or two each.
        std::unique_ptr<ImageBands> bands = ImageBands::open(*doc.image(), 40);
        ASSERT_NE(bands, nullptr);
        int code = 99;
        // Converts the image while the bands are open but still unread, so neither reading may
        // disturb the other.
        std::unique_ptr<Bitmap> whole = imageToBitmap(*doc.image(), 1.0, &code);
        ASSERT_NE(whole, nullptr) << code;
        expectBandsGiveTheBitmap(*bands, *whole);
        // Read as samples where the rows are 8-bit RGB: the bitmap's rows,
        // red and blue swapped, those past the data's end (the cut one
        // ends inside a pixel) black.
        bands = ImageBands::open(*doc.image(), 40);
        ASSERT_NE(bands, nullptr);
        const std::string what = c.what;
        // The case names double as keys here, so renaming a case changes what is expected of it.
        // Both JPEG cases count as RGB, even the one whose dictionary says gray, because the
        // encoded data has three components.
        EXPECT_EQ(bands->rgbRows(), what == "RGB Flate" || what == "RGB Flate, data cut short" ||
                                        what == "ICC-based RGB" || what.starts_with("JPEG"));
        if (!bands->rgbRows())
            continue;
        int32_t y = 0;
        int32_t rows = 0;
        // The row count set by the call ends the loop, not the span. The rows are packed without
        // padding, 69 bytes each.
        for (std::span<const unsigned char> band = bands->nextRgbRows(rows); rows > 0;
             band = bands->nextRgbRows(rows)) {
            ASSERT_EQ(band.size(), size_t(rows) * w * 3);
            for (int32_t r = 0; r < rows; ++r, ++y) {
                ASSERT_LT(y, whole->height());
                // The bitmap stores blue first: the red of pixel 2 is byte 6 of the band's row and
                // byte 8 of the bitmap's.
                for (int x = 0; x < w; ++x)
                    for (int j = 0; j < 3; ++j)
                        ASSERT_EQ(band[(size_t(r) * w + x) * 3 + j], whole->row(y)[x * 3 + 2 - j])
                            << "row " << y << ", pixel " << x;
            }
        }
        EXPECT_EQ(y, whole->height());
    }
}

// Images the bands cannot give are left to the whole conversion, which
// then gives its own answer: the masked image its alpha, the others their
// refusal.
TEST(ImageBandsTest, WhatBandsCannotGiveIsConvertedWhole)
{
    const std::string rgb = deflateBytes(samples(4 * 3 * 3, 11));
    // converts tells whether the whole conversion gives a bitmap; the bands must be refused in
    // every case. The colour key range 0 to 40 matches only the sample value 0, as the next one is
    // 41. The large grid needs 27,000,000 bytes and has 100,000, far below a sixteenth.
    const struct {
        const char *what;
        std::string dictionary;
        std::string data;
        std::function<void(PdfBuilder &, std::string &)> extra = nullptr;
        bool converts = false;
    } cases[] = {
        {"soft mask", "/Width 4 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
         rgb,
         [](PdfBuilder &pdf, std::string &entries) {
             const int mask = pdf.addStream("/Type /XObject /Subtype /Image /Width 4 /Height 3 /ColorSpace "
                                            "/DeviceGray /BitsPerComponent 8",
                                            samples(12, 12));
             entries += " /SMask " + ref(mask);
         },
         true},
        {"colour-key mask",
         "/Width 4 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 40 0 40 0 40] "
         "/Filter /FlateDecode",
         rgb, nullptr, true},
        {"two filters",
         "/Width 4 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
         "/Filter [/ASCIIHexDecode /FlateDecode]",
         "78 9c 63 00 00 00 01 00 01>", nullptr, true},
        {"data that inflates to nothing",
         "/Width 4 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
         "not deflate data", nullptr, false},
        {"a large grid with little data",
         "/Width 3000 /Height 3000 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
         deflateBytes(std::string(100000, 'x')), nullptr, false},
        {"a colour space without a conversion", "/Width 4 /Height 3 /ColorSpace /Pattern /BitsPerComponent 8",
         samples(36, 13), nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        OneImage doc(c.dictionary, c.data, c.extra);
        ASSERT_NE(doc.image(), nullptr);
        EXPECT_EQ(ImageBands::open(*doc.image()), nullptr);
        EXPECT_EQ(imageToBitmap(*doc.image(), 1.0, nullptr) != nullptr, c.converts);
    }
}

// A large grid is taken only where its data holds a sixteenth of it, as the
// whole conversion takes it: with one job the data's start is read by a
// second decoding, with helpers it is kept and handed out first, and the
// bands give the whole conversion's rows either way.
TEST(ImageBandsTest, LargeGridsNeedASixteenthOfTheirData)
{
    // A sixteenth of 17,280,000 bytes is 1,080,000, exactly 150 rows of 7200. The sizes tried are
    // one byte short of that, exactly that, and 3,240,005 bytes, which end inside the second pixel
    // of row 450.
    const uint64_t least = uint64_t(2400) * 2400 * 3 / sparseDataFactor;
    const std::string dictionary =
        "/Width 2400 /Height 2400 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode";
    TestHelpers helpers(TestHelpers::Mode::threads, 4);
    for (const uint64_t bytes : {least - 1, least, 3 * least + 5}) {
        OneImage doc(dictionary, deflateBytes(samples(static_cast<size_t>(bytes), 15)));
        ASSERT_NE(doc.image(), nullptr);
        std::unique_ptr<Bitmap> whole = imageToBitmap(*doc.image(), 1.0, nullptr);
        EXPECT_EQ(whole != nullptr, bytes >= least);
        // The casts give both list entries one type, without which the list's type could not be
        // deduced. The whole conversion made above, without helpers, is the expected answer for
        // both passes.
        for (TaskHelpers *help :
             {static_cast<TaskHelpers *>(nullptr), static_cast<TaskHelpers *>(&helpers)}) {
            SCOPED_TRACE(std::to_string(bytes) + (help != nullptr ? " with helpers" : " alone"));
            std::unique_ptr<ImageBands> bands = ImageBands::open(*doc.image(), 1 << 20, help);
            ASSERT_EQ(bands != nullptr, whole != nullptr);
            if (bands != nullptr)
                expectBandsGiveTheBitmap(*bands, *whole);
            // Checked as it is read: the first band (145 rows, less than a
            // sixteenth) comes at once, and the answer once the data holds
            // enough or ends.
            bands = ImageBands::open(*doc.image(), 1 << 20, help, ImageBands::GridCheck::asRead);
            // With this check, opening succeeds even for the data that is one byte short, and the
            // refusal comes only during reading.
            ASSERT_NE(bands, nullptr);
            EXPECT_FALSE(bands->settled());
            if (whole != nullptr) {
                expectBandsGiveTheBitmap(*bands, *whole);
            } else {
                // Bands handed out before the refusal are dropped: until settled() is true, a
                // caller cannot count on the image being accepted.
                while (bands->next() != nullptr) {
                }
            }
            // After the last band exactly one of settled() and refused() holds, and a further
            // next() still gives null.
            EXPECT_EQ(bands->settled(), whole != nullptr);
            EXPECT_EQ(bands->refused(), whole == nullptr);
            EXPECT_EQ(bands->next(), nullptr);
        }
    }
}

// A large image goes in bands of about the size asked for, whatever its
// height, and its data is read as the bands are.
TEST(ImageBandsTest, LargeImagesComeInBoundedBands)
{
    const int w = 1000, h = 700;
    OneImage doc("/Width 1000 /Height 700 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                 deflateBytes(samples(size_t(w) * h * 3, 14)));
    ASSERT_NE(doc.image(), nullptr);
    std::unique_ptr<ImageBands> bands = ImageBands::open(*doc.image(), ImageBands::defaultBandBytes);
    ASSERT_NE(bands, nullptr);
    int32_t rows = 0;
    // Only the band sizes and the total number of rows are checked here; the pixels are compared
    // in the tests above.
    while (const Bitmap *band = bands->next()) {
        EXPECT_LE(band->pixels.size(), ImageBands::defaultBandBytes);
        rows += band->height();
    }
    EXPECT_EQ(rows, h);
}

} // namespace
