/*
 * Writes images through ImageBandSaver a few rows at a time and compares the files with those
 * saveImage makes from the whole image. A saver is given format and size by begin, takes the bands
 * from the top down through writeRows, and completes the file in finish. Small images must match
 * byte for byte, large ones only in their decoded pixels. The last test checks that no file stays
 * behind when the rows handed over do not add up to the announced height.
 */
#include "app/writers/ImageBandSaver.h"

#include "filters/JpegDecoder.h"
#include "support/TempDir.h"
#include "support/WriterFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

namespace
{

// Rows top..top+rows of image as a bitmap of their own, alpha included.
std::unique_ptr<Bitmap> band(const Bitmap &image, int32_t top, int32_t rows)
{
    // Depth and palette come from the source. The colour profile is not copied, which is why the
    // tests hand it to begin instead.
    BitmapInfoHeader header = image.header;
    header.height = rows;
    auto out = Bitmap::create(header, image.colours.data(), static_cast<int>(image.colours.size()));
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(out->row(y), image.row(top + y), image.stride());
    if (!image.alpha.empty()) {
        const auto width = static_cast<size_t>(image.width());
        // Alpha holds one byte per pixel with the bottom row first, so a band's rows start as many
        // rows in as lie below it. In an image 29 rows high, the band of 8 rows at the top starts
        // at stored row 29 - 0 - 8 = 21, and the last 5 rows start at 0.
        const size_t firstStored = static_cast<size_t>(image.height() - top - rows);
        out->alpha.assign(image.alpha.begin() + static_cast<std::ptrdiff_t>(firstStored * width),
                          image.alpha.begin() + static_cast<std::ptrdiff_t>((firstStored + rows) * width));
    }
    return out;
}

// Bands of any depth give the very file saveImage writes for the whole image.
TEST(ImageBandSaverTest, BandsGiveTheWholeImageFile)
{
    const ImageFileFormat formats[] = {{ImageFamily::PNG, 24, 100},  {ImageFamily::PNG, 32, 100},
                                       {ImageFamily::TIFF, 24, 100}, {ImageFamily::TIFF, 32, 100},
                                       {ImageFamily::JPEG, 8, 80},   {ImageFamily::JPEG, 24, 95}};
    TempDir dir;
    for (int sourceBits : {8, 24, 32}) {
        auto image = patternBitmap(41, 29, sourceBits, sourceBits == 32);
        image->iccProfile = fakeIccProfile("RGB ");
        for (const ImageFileFormat &format : formats) {
            SCOPED_TRACE(std::to_string(sourceBits) + " bits to family " +
                         std::to_string(static_cast<int>(format.family)) + " " +
                         std::to_string(format.bitsPerPixel));
            ASSERT_TRUE(ImageBandSaver::supports(format));
            ASSERT_TRUE(saveImage(*image, dir.file("whole"), format));
            ImageBandSaver saver;
            ASSERT_TRUE(saver.begin(dir.file("bands"), format, image->width(), image->height(), 0, 0,
                                    !image->alpha.empty(), image->iccProfile));
            // The height is no multiple of the band: 29 rows go in as 8, 8, 8 and 5, so a short
            // last band is covered too.
            for (int32_t top = 0; top < image->height(); top += 8)
                ASSERT_TRUE(saver.writeRows(*band(*image, top, std::min(8, image->height() - top))));
            ASSERT_TRUE(saver.finish());
            EXPECT_EQ(readBytes(dir.file("bands")), readBytes(dir.file("whole")));
        }
    }
    EXPECT_FALSE(ImageBandSaver::supports(ImageFileFormat{ImageFamily::PNG, 8, 100}));
}

// A PNG file's pixels as RGBA, empty when it cannot be read.
std::vector<uint8_t> pngPixels(const std::vector<uint8_t> &file)
{
    // libpng checks the version field, so it must be set before reading begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. libpng converts to this layout, so files stored
    // differently can be compared.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok ? rgba : std::vector<uint8_t>();
}

// A JPEG file's samples, empty when it cannot be read.
std::vector<uint8_t> jpegSamples(const std::vector<uint8_t> &file)
{
    DecodedBytes out;
    if (!decodeJpeg(file.data(), file.size(), defaultColorTransform, SIZE_MAX, out))
        return {};
    // The samples are copied into the vector, since out and its buffer end with this function.
    return {out.data.get(), out.data.get() + out.length};
}

// Images too large for the encoders to hold whole in bands are encoded as
// their rows come (PNG rows compressed as they come, JPEG with the standard
// Huffman tables): other bytes than the whole image's file, the same pixels.
TEST(ImageBandSaverTest, LargeImagesKeepTheirPixels)
{
    // Each case brings the reader that turns its files back into pixels. The dimensions have to be
    // large enough to make the saver encode rows as they come.
    const struct {
        ImageFileFormat format;
        int32_t width, height;
        std::vector<uint8_t> (*pixels)(const std::vector<uint8_t> &);
    } cases[] = {
        {{ImageFamily::PNG, 24, 100}, 700, 600, pngPixels},
        {{ImageFamily::JPEG, 24, 100}, 1700, 1700, jpegSamples},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format.family));
        auto image = patternBitmap(c.width, c.height, 24);
        ASSERT_TRUE(saveImage(*image, dir.file("whole"), c.format));
        ImageBandSaver saver;
        ASSERT_TRUE(saver.begin(dir.file("bands"), c.format, image->width(), image->height()));
        // Neither height divides by 64: 600 rows end in a band of 24, and 1700 rows in one of 36.
        for (int32_t top = 0; top < image->height(); top += 64)
            ASSERT_TRUE(saver.writeRows(*band(*image, top, std::min(64, image->height() - top))));
        ASSERT_TRUE(saver.finish());
        const std::vector<uint8_t> bands = readBytes(dir.file("bands"));
        const std::vector<uint8_t> whole = readBytes(dir.file("whole"));
        // Equal bytes would mean that the image was still encoded whole and the row-by-row path
        // went untested.
        EXPECT_NE(bands, whole);
        const std::vector<uint8_t> pixels = c.pixels(bands);
        // Both readers return an empty vector on failure, so two unreadable files would otherwise
        // compare as equal.
        ASSERT_FALSE(pixels.empty());
        EXPECT_EQ(pixels, c.pixels(whole));
    }
}

// A file left unfinished, or given too many rows, leaves nothing behind.
TEST(ImageBandSaverTest, UnfinishedFilesLeaveNothing)
{
    TempDir dir;
    auto image = patternBitmap(10, 4, 24);
    {
        // Only 4 of the 8 announced rows arrive and finish is not called. The inner scope destroys
        // the saver, which has to remove its file by the time the folder is checked.
        ImageBandSaver saver;
        ASSERT_TRUE(saver.begin(dir.file("a.png"), ImageFileFormat{ImageFamily::PNG, 24, 100}, 10, 8));
        ASSERT_TRUE(saver.writeRows(*image));
    }
    ImageBandSaver saver;
    ASSERT_TRUE(saver.begin(dir.file("b.tif"), ImageFileFormat{ImageFamily::TIFF, 24, 100}, 10, 6));
    ASSERT_TRUE(saver.writeRows(*image));
    // Four rows are in and four more would make 8 of an announced 6. The band is refused, and
    // finish must then fail as well.
    EXPECT_FALSE(saver.writeRows(*image));
    EXPECT_FALSE(saver.finish());
    // This saver is still alive here, so its file must be gone already and not only once the
    // destructor runs.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
