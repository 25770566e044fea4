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

bool inflateText(const std::string &input, std::string &result)
{
    FilterBuffer out;
    int32_t outLength = -1;
    const bool ok = flateDecode(reinterpret_cast<const unsigned char *>(input.data()),
                                static_cast<int32_t>(input.size()), out, outLength);
    if (ok) {
        EXPECT_NE(out, nullptr);
        result.assign(reinterpret_cast<const char *>(out.get()), static_cast<size_t>(outLength));
    } else {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(outLength, 0);
    }
    return ok;
}

std::string sampleText(size_t size)
{
    std::string text;
    for (size_t i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i * 7919 % 1000) + " of the content stream\n";
    text.resize(size);
    return text;
}

TEST(FlateDecode, InflatesSmallAndHighlyCompressedStreams)
{
    const std::string cases[] = {
        "q 1 0 0 1 0 0 cm Q",
        sampleText(300000),
        // Output thousands of times larger than the input: the buffer grows many times.
        std::string(8 << 20, 'A'),
    };
    for (const std::string &plain : cases) {
        std::string result;
        ASSERT_TRUE(inflateText(compress(plain), result));
        EXPECT_EQ(result, plain);
    }
}

TEST(FlateDecode, CutShortYieldsWhatWasInflated)
{
    const std::string plain = sampleText(200000);
    const std::string packed = compress(plain, 1);
    std::string result;
    ASSERT_TRUE(inflateText(packed.substr(0, packed.size() / 2), result));
    ASSERT_GT(result.size(), 0u);
    EXPECT_LT(result.size(), plain.size());
    EXPECT_EQ(result, plain.substr(0, result.size()));
}

TEST(FlateDecode, DamageInTheMiddleKeepsTheBytesBeforeIt)
{
    const std::string plain = sampleText(200000);
    std::string packed = compress(plain, 1);
    for (size_t i = packed.size() / 2; i < packed.size() / 2 + 16; ++i)
        packed[i] = '\xFF';
    std::string result;
    ASSERT_TRUE(inflateText(packed, result));
    // Everything inflated before the damaged bytes is kept.
    const size_t intact = plain.size() / 4;
    ASSERT_GE(result.size(), intact);
    EXPECT_EQ(result.substr(0, intact), plain.substr(0, intact));
}

TEST(FlateDecode, FailsWhenNothingInflates)
{
    const std::string packed = compress("some text");
    const std::string cases[] = {
        "",
        "not zlib data at all",
        packed.substr(0, 2), // the header alone
        std::string("\x78\x9c", 2) + std::string(40, '\xFF'),
    };
    for (const std::string &input : cases) {
        std::string result;
        EXPECT_FALSE(inflateText(input, result)) << input.size() << " bytes";
    }
}

TEST(FlateDecode, RefusesOutputBeyondOneGibibyte)
{
    // About 1 MB of deflate data that inflates to more than 1 GiB of zeros.
    const size_t chunk = 1 << 20;
    const std::vector<Bytef> zeros(chunk, 0);
    std::string packed;
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 1), Z_OK);
    std::vector<Bytef> buffer(1 << 16);
    const int chunks = 1025 + 8;
    for (int i = 0; i < chunks; ++i) {
        zs.next_in = const_cast<Bytef *>(zeros.data());
        zs.avail_in = static_cast<uInt>(chunk);
        const int flush = i + 1 == chunks ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = buffer.data();
            zs.avail_out = static_cast<uInt>(buffer.size());
            deflate(&zs, flush);
            packed.append(reinterpret_cast<const char *>(buffer.data()), buffer.size() - zs.avail_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);

    std::string result;
    EXPECT_FALSE(inflateText(packed, result));
}

TEST(FlateDecode, RefusesNegativeLength)
{
    const std::string packed = compress("abc");
    FilterBuffer out;
    int32_t outLength = 0;
    EXPECT_FALSE(flateDecode(reinterpret_cast<const unsigned char *>(packed.data()), -12345, out, outLength));
}

} // namespace
