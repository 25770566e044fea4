#include "filters/Filter.h"

#include "support/FixtureEncoding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace
{

std::string compress(const std::string &plain, int level = Z_DEFAULT_COMPRESSION)
{
    return deflateBytes(plain, level);
}

bool inflateText(const std::string &input, std::string &result, size_t limit = SIZE_MAX,
                 bool *truncated = nullptr)
{
    DecodedBytes out;
    const bool ok =
        flateDecode(reinterpret_cast<const unsigned char *>(input.data()), input.size(), limit, out);
    if (ok) {
        EXPECT_NE(out.data, nullptr);
        result.assign(reinterpret_cast<const char *>(out.data.get()), out.length);
    } else {
        EXPECT_EQ(out.data, nullptr);
        EXPECT_EQ(out.length, 0u);
    }
    // Written on failure as well, so a flag reused between calls holds the latest result.
    if (truncated != nullptr)
        *truncated = out.truncated;
    return ok;
}

std::string sampleText(size_t size)
{
    std::string text;
    // The numbers run 0, 919, 838 and so on, repeating after 1000 lines, so the text compresses
    // but is not one trivial run. The last line is cut to reach the exact size.
    for (size_t i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i * 7919 % 1000) + " of the content stream\n";
    text.resize(size);
    return text;
}

// Streams are inflated without a limit (content streams) and with the
// limit an image's grid gives, where the whole output is made at once.
const size_t unlimited = SIZE_MAX;

TEST(FlateDecode, InflatesSmallAndHighlyCompressedStreams)
{
    const std::string cases[] = {
        "q 1 0 0 1 0 0 cm Q",
        sampleText(300000),
        // Output thousands of times larger than the input: the buffer grows many times.
        std::string(8 << 20, 'A'),
    };
    for (const std::string &plain : cases) {
        for (size_t limit : {unlimited, plain.size(), plain.size() + 1000}) {
            std::string result;
            bool truncated = true;
            ASSERT_TRUE(inflateText(compress(plain), result, limit, &truncated));
            EXPECT_EQ(result, plain);
            EXPECT_FALSE(truncated);
        }
    }
}

TEST(FlateDecode, CutShortYieldsWhatWasInflated)
{
    const std::string plain = sampleText(200000);
    const std::string packed = compress(plain, 1);
    for (size_t limit : {unlimited, plain.size()}) {
        std::string result;
        ASSERT_TRUE(inflateText(packed.substr(0, packed.size() / 2), result, limit));
        ASSERT_GT(result.size(), 0u);
        EXPECT_LT(result.size(), plain.size());
        EXPECT_EQ(result, plain.substr(0, result.size()));
    }
}

TEST(FlateDecode, DamageKeepsTheBytesBeforeIt)
{
    const std::string plain = sampleText(200000);
    const std::string packed = compress(plain, 1);
    std::string damaged = packed;
    for (size_t i = packed.size() / 2; i < packed.size() / 2 + 16; ++i)
        damaged[i] = '\xFF';
    // A wrong checksum: every byte inflates, and is kept.
    std::string badChecksum = packed;
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 1);
    for (size_t limit : {unlimited, plain.size()}) {
        std::string result;
        ASSERT_TRUE(inflateText(damaged, result, limit));
        // Everything inflated before the damaged bytes is kept.
        const size_t intact = plain.size() / 4;
        ASSERT_GE(result.size(), intact);
        EXPECT_EQ(result.substr(0, intact), plain.substr(0, intact));
        ASSERT_TRUE(inflateText(badChecksum, result, limit));
        EXPECT_EQ(result, plain);
    }
}

TEST(FlateDecode, FailsWhenNothingInflates)
{
    const std::string packed = compress("some text");
    const std::string cases[] = {
        "",
        "not zlib data at all",
        packed.substr(0, 2), // the header alone
        std::string("\x78\x9c", 2) + std::string(40, '\xFF'),
        compress(""),
    };
    for (const std::string &input : cases) {
        for (size_t limit : {unlimited, size_t(100)}) {
            std::string result;
            EXPECT_FALSE(inflateText(input, result, limit)) << input.size() << " bytes";
        }
    }
}

TEST(FlateDecode, StopsAtTheOutputLimit)
{
    // 8 MiB of zeros in about 8 KB of deflate data: asked for 12 KiB, the
    // filter inflates no further and says that more would follow.
    std::string zeros(size_t(8) << 20, '\0');
    const std::string packed = compress(zeros, 9);
    zeros.clear();
    std::string result;
    bool truncated = false;
    ASSERT_TRUE(inflateText(packed, result, 12288, &truncated));
    EXPECT_EQ(result, std::string(12288, '\0'));
    EXPECT_TRUE(truncated);

    // Exactly as long as the limit: nothing more follows.
    const std::string text = sampleText(5000);
    ASSERT_TRUE(inflateText(compress(text), result, text.size(), &truncated));
    EXPECT_EQ(result, text);
    EXPECT_FALSE(truncated);
    // With room for 4999 of the 5000 bytes, a single missing byte must already count as
    // truncation.
    ASSERT_TRUE(inflateText(compress(text), result, text.size() - 1, &truncated));
    EXPECT_EQ(result, text.substr(0, text.size() - 1));
    EXPECT_TRUE(truncated);
}

// The length a caller expects sizes the buffer, but a claim beyond what the
// input can inflate to costs no more than the input allows, and one that
// falls short still lets the data grow past it.
TEST(FlateDecode, ExpectedLengthSizesTheBufferWithinWhatTheInputGives)
{
    const std::string plain = sampleText(300000);
    const std::string packed = compress(plain);
    for (const size_t expected : {size_t(0), size_t(1000), plain.size(), size_t(1) << 40}) {
        DecodedBytes out;
        ASSERT_TRUE(flateDecode(reinterpret_cast<const unsigned char *>(packed.data()), packed.size(),
                                SIZE_MAX, out, expected))
            << expected;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.data.get()), out.length), plain) << expected;
        EXPECT_FALSE(out.truncated);
    }
}

} // namespace
