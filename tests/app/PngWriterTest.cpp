#include "app/writers/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdio>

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

} // namespace
