#include "app/writers/PngWriter.h"

#include "support/TempDir.h"
#include "support/WriterFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace
{

// libpng reports a failed write by jumping out of its error handler; the
// writer must turn that into false, with the caller free to write again.
TEST(PngWriterTest, WriteErrorsReturnFalse)
{
    BitmapInfoHeader header;
    header.width = 300;
    header.height = 300;
    header.bitCount = 24;
    auto image = Bitmap::create(header);
    for (const char *device : {"/dev/full", "/dev/null"}) {
        SCOPED_TRACE(device);
        std::FILE *file = std::fopen(device, device[5] == 'f' ? "wb" : "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_FALSE(writePng(*image, file));
        std::fclose(file);
    }
    std::FILE *sink = std::fopen("/dev/null", "wb");
    ASSERT_NE(sink, nullptr);
    EXPECT_TRUE(writePng(*image, sink));
    std::fclose(sink);
}

// What libpng reads back: the pixels as RGBA.
struct Decoded {
    bool ok = false;
    std::vector<uint8_t> rgba;
};

Decoded decode(const std::vector<uint8_t> &file)
{
    Decoded d;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return d;
    image.format = PNG_FORMAT_RGBA;
    d.rgba.resize(PNG_IMAGE_SIZE(image));
    d.ok = png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return d;
}

// The profile of the iCCP chunk, inflated; empty when there is none.
std::vector<uint8_t> iccOf(const std::vector<uint8_t> &file)
{
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = (uint32_t(file[at]) << 24) | (uint32_t(file[at + 1]) << 16) |
                                (uint32_t(file[at + 2]) << 8) | file[at + 3];
        if (std::memcmp(&file[at + 4], "iCCP", 4) == 0) {
            const uint8_t *data = &file[at + 8];
            const size_t nameEnd = std::strlen(reinterpret_cast<const char *>(data));
            std::vector<uint8_t> profile(1 << 16);
            uLongf size = profile.size();
            if (uncompress(profile.data(), &size, data + nameEnd + 2, length - nameEnd - 2) != Z_OK)
                return {};
            profile.resize(size);
            return profile;
        }
        at += 12 + length;
    }
    return {};
}

std::vector<uint8_t> written(const std::string &path, const Bitmap &image)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    EXPECT_TRUE(writePng(image, file));
    std::fclose(file);
    return readBytes(path);
}

// Every depth reads back with the pixels (and alpha) it was given, whether
// compressed whole or in pieces joined into one stream, written whole or in
// bands.
TEST(PngWriterTest, PixelsAndAlphaReadBackOnEveryPath)
{
    struct Case {
        int bits;
        bool alpha;
        bool grayTable;
        int width;
    } cases[] = {{1, false, true, 37},   {4, false, false, 37},  {8, false, true, 37},
                 {8, false, false, 37},  {24, false, false, 37}, {32, true, false, 37},
                 {32, false, false, 37}, {24, false, false, 400}};
    // Pieces of one row and of a few rows: every join between pieces, at
    // every bit offset libdeflate happens to end on.
    PngCompression rowPieces;
    rowPieces.wholeImageLimit = 0;
    rowPieces.pieceBytes = 1;
    PngCompression fewRowPieces;
    fewRowPieces.wholeImageLimit = 0;
    fewRowPieces.pieceBytes = 3000;
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + (c.alpha ? " bits with alpha" : " bits"));
        auto image = patternBitmap(c.width, 23 * (c.width / 37), c.bits, c.alpha, c.grayTable);
        const std::vector<uint8_t> whole = written(dir.file("whole.png"), *image);
        const Decoded d = decode(whole);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.rgba, expectedRgba(*image));

        for (const PngCompression &compression : {rowPieces, fewRowPieces, PngCompression{}}) {
            // Bands of 5 rows (the last one shorter), as the batch hands them.
            const std::string path = dir.file("bands.png");
            std::FILE *file = std::fopen(path.c_str(), "wb");
            PngBandWriter writer(file, compression);
            BandLayout layout;
            layout.width = image->width();
            layout.height = image->height();
            layout.bitCount = c.bits;
            layout.colours = image->colours;
            layout.alpha = c.alpha;
            ASSERT_TRUE(writer.begin(layout));
            for (int32_t top = 0; top < image->height(); top += 5) {
                const int32_t rows = std::min(5, image->height() - top);
                BitmapInfoHeader header = image->header;
                header.height = rows;
                auto band =
                    Bitmap::create(header, image->colours.data(), static_cast<int>(image->colours.size()));
                for (int32_t y = 0; y < rows; ++y)
                    std::memcpy(band->row(y), image->row(top + y), image->stride());
                if (c.alpha) {
                    for (int32_t y = 0; y < rows; ++y)
                        band->alpha.insert(
                            band->alpha.begin(),
                            image->alpha.begin() + (image->height() - 1 - top - y) * image->width(),
                            image->alpha.begin() + (image->height() - top - y) * image->width());
                }
                ASSERT_TRUE(writer.writeRows(*band));
            }
            ASSERT_TRUE(writer.finish());
            std::fclose(file);
            const std::vector<uint8_t> banded = readBytes(path);
            EXPECT_EQ(decode(banded).rgba, d.rgba);

            // A 24-bit file takes the same rows as RGB samples, red first,
            // and makes the same bytes of them; other depths take none.
            std::FILE *rgbFile = std::fopen(dir.file("rgb.png").c_str(), "wb");
            {
                PngBandWriter rgbWriter(rgbFile, compression);
                ASSERT_TRUE(rgbWriter.begin(layout));
                EXPECT_EQ(rgbWriter.takesRgbRows(), c.bits == 24);
                std::vector<uint8_t> rows;
                for (int32_t top = 0; top < image->height() && c.bits == 24; top += 5) {
                    const int32_t count = std::min(5, image->height() - top);
                    rows.clear();
                    for (int32_t y = 0; y < count; ++y)
                        for (int32_t x = 0; x < image->width(); ++x)
                            for (int j = 2; j >= 0; --j)
                                rows.push_back(image->row(top + y)[x * 3 + j]);
                    ASSERT_TRUE(rgbWriter.writeRgbRows(rows.data(), count));
                }
                if (c.bits == 24) {
                    ASSERT_TRUE(rgbWriter.finish());
                } else {
                    EXPECT_FALSE(rgbWriter.writeRgbRows(image->row(0), 1));
                }
            }
            std::fclose(rgbFile);
            if (c.bits == 24) {
                EXPECT_EQ(readBytes(dir.file("rgb.png")), banded);
            }
        }
        // The default compression in bands gives the same file as the whole image.
        EXPECT_EQ(readBytes(dir.file("bands.png")), whole);
    }
}

// A profile goes into iCCP when it fits the file's colour model.
TEST(PngWriterTest, EmbedsFittingIccProfiles)
{
    TempDir dir;
    auto rgb = patternBitmap(8, 4, 24);
    rgb->iccProfile = fakeIccProfile("RGB ");
    EXPECT_EQ(iccOf(written(dir.file("rgb.png"), *rgb)), rgb->iccProfile);
    auto gray = patternBitmap(8, 4, 8, false, true);
    gray->iccProfile = fakeIccProfile("GRAY");
    EXPECT_EQ(iccOf(written(dir.file("gray.png"), *gray)), gray->iccProfile);
    // A gray profile in an RGB file, or a damaged one, is left out.
    rgb->iccProfile = fakeIccProfile("GRAY");
    EXPECT_TRUE(iccOf(written(dir.file("mismatch.png"), *rgb)).empty());
    rgb->iccProfile.assign(100, 0);
    EXPECT_TRUE(iccOf(written(dir.file("short.png"), *rgb)).empty());
    EXPECT_TRUE(decode(readBytes(dir.file("short.png"))).ok);
}

} // namespace
