#include "app/writers/FileSink.h"

#include "support/TempDir.h"
#include "support/WriterFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{

// Writes of every size, small ones buffered and large ones past the buffer,
// over a file large enough to be handed to the disk part by part while it
// is written, give the bytes in order; on a file that cannot be handed to
// the disk early the writes succeed all the same.
TEST(FileSinkTest, LargeFilesKeepTheirBytesInOrder)
{
    TempDir dir;
    std::mt19937 random(7);
    std::vector<uint8_t> expected;
    std::vector<std::vector<uint8_t>> pieces;
    while (expected.size() < (size_t(21) << 20)) {
        const size_t size = random() % 3 == 0 ? random() % 300000 : random() % 700;
        std::vector<uint8_t> piece(size);
        for (uint8_t &b : piece)
            b = static_cast<uint8_t>(random());
        expected.insert(expected.end(), piece.begin(), piece.end());
        pieces.push_back(std::move(piece));
    }
    for (const std::string &path : {dir.file("out.bin"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        std::FILE *file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        {
            FileSink sink(file);
            for (const std::vector<uint8_t> &piece : pieces)
                sink.bytes(piece.data(), piece.size());
            sink.u32be(0x01020304);
            EXPECT_TRUE(sink.flush());
            EXPECT_EQ(sink.position(), expected.size() + 4);
        }
        std::fclose(file);
        if (path == "/dev/null")
            continue;
        std::vector<uint8_t> bytes = readBytes(path);
        ASSERT_EQ(bytes.size(), expected.size() + 4);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
        EXPECT_EQ(bytes[expected.size()], 1);
        EXPECT_EQ(bytes.back(), 4);
    }
}

} // namespace
