#include "app/writers/TiffWriter.h"

#include <gtest/gtest.h>

#include <cstdio>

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
