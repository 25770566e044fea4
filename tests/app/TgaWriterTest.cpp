#include "app/writers/TgaWriter.h"

#include "support/TempDir.h"
#include "support/WriterFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// A 32-bit file carries the bitmap's alpha, rows bottom first like the
// file's pixels; without alpha the channel is opaque.
TEST(TgaWriterTest, ThirtyTwoBitsCarryAlpha)
{
    TempDir dir;
    for (bool alpha : {true, false}) {
        auto image = patternBitmap(7, 3, 32, alpha);
        const std::string path = dir.file("a.tga");
        std::FILE *file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(writeTga(*image, 32, file));
        std::fclose(file);
        const std::vector<uint8_t> bytes = readBytes(path);
        ASSERT_GE(bytes.size(), 18u + 7 * 3 * 4);
        EXPECT_EQ(bytes[17] & 0x0f, 8);                         // alpha bits
        const std::vector<uint8_t> rgba = expectedRgba(*image); // top row first
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 7; ++x) {
                const uint8_t *p = &bytes[18 + 4 * (static_cast<size_t>(2 - y) * 7 + x)];
                const uint8_t *want = &rgba[4 * (static_cast<size_t>(y) * 7 + x)];
                EXPECT_EQ(p[2], want[0]);
                EXPECT_EQ(p[3], want[3]) << x << "," << y;
            }
        }
    }
}

} // namespace
