#include "app/writers/BmpWriter.h"
#include "app/writers/PcxWriter.h"
#include "app/writers/PictWriter.h"
#include "app/writers/PsdWriter.h"
#include "app/writers/TgaWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace
{

// The writers of our own formats buffer their output; a write that fails only
// when the buffer goes out (a full disk) must still end in false.
TEST(BmpWriterTest, FullDiskIsReportedByEveryOwnWriter)
{
    BitmapInfoHeader header;
    header.width = 300;
    header.height = 300;
    header.bitCount = 24;
    auto image = Bitmap::create(header);
    const std::pair<const char *, std::function<bool(std::FILE *)>> writers[] = {
        {"BMP", [&](std::FILE *f) { return writeBmp(*image, f); }},
        {"PCX", [&](std::FILE *f) { return writePcx(*image, f); }},
        {"PICT", [&](std::FILE *f) { return writePict(*image, f); }},
        {"PSD", [&](std::FILE *f) { return writePsd(*image, f); }},
        {"TGA", [&](std::FILE *f) { return writeTga(*image, 24, f); }},
    };
    for (const auto &[name, write] : writers) {
        SCOPED_TRACE(name);
        std::FILE *full = std::fopen("/dev/full", "wb");
        ASSERT_NE(full, nullptr);
        EXPECT_FALSE(write(full));
        std::fclose(full);
        std::FILE *sink = std::fopen("/dev/null", "wb");
        ASSERT_NE(sink, nullptr);
        EXPECT_TRUE(write(sink));
        std::fclose(sink);
    }
}

} // namespace
