#include "app/writers/JpegWriter.h"

#include <gtest/gtest.h>

#include <cstdio>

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
