#include "app/writers/JpegWriter.h"

#include "support/TempDir.h"
#include "support/WriterFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace
{

std::unique_ptr<Bitmap> grayImage()
{
    BitmapInfoHeader header;
    header.width = 64;
    header.height = 64;
    header.bitCount = 8;
    return Bitmap::create(header);
}

// libjpeg reports a failed write through its error handler, which by default
// ends the program; here it must come back as false, with the caller free to
// write again.
TEST(JpegWriterTest, WriteErrorsReturnFalse)
{
    auto image = grayImage();
    for (const char *device : {"/dev/full", "/dev/null"}) {
        SCOPED_TRACE(device);
        // Read-only: every write fails. /dev/full: every flush fails.
        std::FILE *file = std::fopen(device, device[5] == 'f' ? "wb" : "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_FALSE(writeJpeg(*image, 90, file));
        std::fclose(file);
    }
    std::FILE *sink = std::fopen("/dev/null", "wb");
    ASSERT_NE(sink, nullptr);
    EXPECT_TRUE(writeJpeg(*image, 90, sink));
    std::fclose(sink);
}

} // namespace

namespace
{

std::vector<uint8_t> iccOfJpeg(const std::vector<uint8_t> &file)
{
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_save_markers(&d, JPEG_APP0 + 2, 0xffff);
    jpeg_read_header(&d, TRUE);
    JOCTET *data = nullptr;
    unsigned int size = 0;
    std::vector<uint8_t> profile;
    if (jpeg_read_icc_profile(&d, &data, &size)) {
        profile.assign(data, data + size);
        std::free(data);
    }
    jpeg_destroy_decompress(&d);
    return profile;
}

// A profile larger than one marker holds is split over several APP2 markers
// and reads back whole; a profile of the other colour model is left out.
TEST(JpegWriterTest, EmbedsFittingIccProfiles)
{
    TempDir dir;
    auto colour = patternBitmap(16, 16, 24);
    colour->iccProfile = fakeIccProfile("RGB ", 70000);
    auto gray = patternBitmap(16, 16, 8, false, true);
    gray->iccProfile = fakeIccProfile("RGB ");
    for (const Bitmap *image : {colour.get(), gray.get()}) {
        const std::string path = dir.file("p.jpg");
        std::FILE *file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(writeJpeg(*image, 90, file));
        std::fclose(file);
        const std::vector<uint8_t> icc = iccOfJpeg(readBytes(path));
        if (image == colour.get())
            EXPECT_EQ(icc, colour->iccProfile);
        else
            EXPECT_TRUE(icc.empty());
    }
}

} // namespace
