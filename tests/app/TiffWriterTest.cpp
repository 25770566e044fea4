#include "app/writers/TiffWriter.h"

#include "support/TempDir.h"
#include "support/WriterFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <tiffio.h>

namespace
{

// A full disk: libtiff's failed writes come back as false (and print nothing).
TEST(TiffWriterTest, WriteErrorsReturnFalse)
{
    BitmapInfoHeader header;
    header.width = 300;
    header.height = 300;
    header.bitCount = 24;
    auto image = Bitmap::create(header);
    std::FILE *file = std::fopen("/dev/full", "w+b");
    ASSERT_NE(file, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writeTiff(*image, file));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::fclose(file);
}

} // namespace

namespace
{

struct TiffRead {
    bool ok = false;
    uint16_t extra = 0; // kind of the first extra sample, 0 when none
    std::vector<uint8_t> icc;
    std::vector<uint8_t> rgba;
};

TiffRead readTiff(const std::string &path)
{
    TiffRead r;
    TIFF *tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr)
        return r;
    uint16_t count = 0;
    uint16_t *kinds = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count > 0)
        r.extra = kinds[0];
    uint32_t iccSize = 0;
    void *icc = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &icc))
        r.icc.assign(static_cast<uint8_t *>(icc), static_cast<uint8_t *>(icc) + iccSize);
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    // The samples as stored (libtiff's RGBA reading would premultiply them).
    uint16_t samples = 0;
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    r.ok = samples == 3 || samples == 4;
    for (uint32_t y = 0; y < height && r.ok; ++y) {
        r.ok = TIFFReadScanline(tif, row.data(), y, 0) == 1;
        for (uint32_t x = 0; x < width; ++x) {
            r.rgba.insert(r.rgba.end(), &row[x * samples], &row[x * samples] + 3);
            r.rgba.push_back(samples == 4 ? row[x * samples + 3] : 255);
        }
    }
    TIFFClose(tif);
    return r;
}

bool writeTo(const std::string &path, const Bitmap &image)
{
    std::FILE *file = std::fopen(path.c_str(), "w+b");
    const bool ok = file != nullptr && writeTiff(image, file);
    if (file != nullptr)
        std::fclose(file);
    return ok;
}

// 32 bits carry the bitmap's alpha as an unassociated extra sample, and a
// fitting profile goes into the ICC tag.
TEST(TiffWriterTest, AlphaAndIccProfileReadBack)
{
    TempDir dir;
    auto image = patternBitmap(19, 7, 32, true);
    image->iccProfile = fakeIccProfile("RGB ");
    ASSERT_TRUE(writeTo(dir.file("a.tif"), *image));
    const TiffRead r = readTiff(dir.file("a.tif"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.extra, EXTRASAMPLE_UNASSALPHA);
    EXPECT_EQ(r.icc, image->iccProfile);
    EXPECT_EQ(r.rgba, expectedRgba(*image));

    // No alpha: opaque; a CMYK profile does not fit an RGB file.
    image->alpha.clear();
    image->iccProfile = fakeIccProfile("CMYK");
    ASSERT_TRUE(writeTo(dir.file("b.tif"), *image));
    const TiffRead opaque = readTiff(dir.file("b.tif"));
    EXPECT_EQ(opaque.rgba, expectedRgba(*image));
    EXPECT_TRUE(opaque.icc.empty());
}

} // namespace
