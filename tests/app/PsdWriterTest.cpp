/*
 * Writes small bitmaps carrying a fake ICC profile as PSD files, then walks the raw bytes to the
 * image resources section. The case table pairs each bit depth and colour table with a profile
 * colour space and says whether the profile should be embedded.
 */
#include "app/writers/PsdWriter.h"

#include "support/TempDir.h"
#include "support/WriterFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// PSD integers are big-endian.
uint32_t be32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The profile is image resource 1039 of RGB and gray files (padded to an
// even length); black-and-white files and profiles of the other model get none.
TEST(PsdWriterTest, EmbedsFittingIccProfileAsResource1039)
{
    struct Case {
        int bits;
        bool grayTable;
        const char *space;
        bool embedded;
    } cases[] = {{24, false, "RGB ", true},
                 {8, true, "GRAY", true},
                 {8, true, "RGB ", false},
                 {1, true, "GRAY", false}};
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + c.space);
        auto image = patternBitmap(5, 4, c.bits, false, c.grayTable);
        // The odd size of 301 forces one padding byte.
        image->iccProfile = fakeIccProfile(c.space, 301);
        const std::string path = dir.file("p.psd");
        std::FILE *file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(writePsd(*image, file));
        std::fclose(file);
        const std::vector<uint8_t> bytes = readBytes(path);
        // Header (26 bytes), colour mode data, then the resources.
        ASSERT_GE(bytes.size(), 34u);
        // Colour mode data has its own 4-byte length; if that is 0, the resources start at byte
        // 30.
        const size_t resources = 26 + 4 + be32(&bytes[26]);
        const uint32_t length = be32(&bytes[resources]);
        if (!c.embedded) {
            EXPECT_EQ(length, 0u);
            continue;
        }
        // Signature, id, empty padded name, size field, then 301 profile bytes padded to 302. The
        // size field itself still says 301.
        ASSERT_EQ(length, 4u + 2 + 2 + 4 + 302);
        const uint8_t *r = &bytes[resources + 4];
        EXPECT_EQ(std::memcmp(r, "8BIM", 4), 0);
        EXPECT_EQ((r[4] << 8) | r[5], 1039);
        EXPECT_EQ(be32(r + 8), 301u);
        EXPECT_EQ(std::vector<uint8_t>(r + 12, r + 12 + 301), image->iccProfile);
    }
}

} // namespace
