/*
 * Checks findFinalBlock, which locates the last block of a raw deflate stream, against zlib's
 * inflate reading the same bytes. Generated data is compressed by libdeflate and by zlib, so that
 * streams of many shapes arise. Each stream then goes through zlibWalk for the reference and
 * through scan for the function under test, and both answer in a Blocks that can be compared field
 * by field. A second test feeds in shortened and damaged streams and wrong lengths.
 */
#include "app/writers/DeflateBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

namespace
{

// Positions count bits from the start of the stream, because a deflate block can begin in the
// middle of a byte. They mean something only when found is true.
struct Blocks {
    bool found = false;
    uint64_t finalHeader = 0;
    uint64_t end = 0;
};

// The same walk by zlib's inflate, stopping at each block's end.
Blocks zlibWalk(const std::vector<uint8_t> &data, size_t plain)
{
    Blocks blocks;
    z_stream z{};
    // Negative window bits select raw deflate, without the zlib header and checksum.
    if (inflateInit2(&z, -15) != Z_OK)
        return blocks;
    // The output is thrown away and the buffer reused on each round; inflate keeps its own window
    // for references to earlier data.
    std::vector<uint8_t> scratch(1 << 15);
    z.next_in = const_cast<Bytef *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    for (;;) {
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        const int result = inflate(&z, Z_BLOCK);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        // Bit 128 of data_type says inflate stopped at the end of a block, bit 64 that this block
        // was the last, and the low three bits count the unused bits of the last byte read. With
        // 10 bytes read and 3 bits unused, the position is 80 - 3 = 77.
        if ((z.data_type & 128) != 0) {
            const uint64_t at = uint64_t(z.total_in) * 8 - static_cast<unsigned>(z.data_type & 7);
            if ((z.data_type & 64) == 0) {
                // The end of a block that is not the last is where the next header starts. Each
                // round overwrites it, so the final block's header remains. A stream of a single
                // block never gets here and keeps the correct 0.
                blocks.finalHeader = at;
            } else {
                blocks.end = at;
                blocks.found = z.total_out == plain;
                break;
            }
        }
        // Input used up while output room remains means the stream was cut short. A full output
        // buffer alone is no reason to stop, since more bytes may be pending.
        if (result == Z_STREAM_END || (z.avail_in == 0 && z.avail_out != 0))
            break;
    }
    inflateEnd(&z);
    return blocks;
}

Blocks scan(const std::vector<uint8_t> &data, size_t plain)
{
    Blocks blocks;
    blocks.found = findFinalBlock(data.data(), data.size(), plain, blocks.finalHeader, blocks.end);
    return blocks;
}

std::vector<uint8_t> libdeflateCompress(const std::vector<uint8_t> &plain, int level)
{
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(level);
    // The bound is the worst case for this size, so the compressor cannot run out of room; the
    // vector is then trimmed to the bytes written.
    std::vector<uint8_t> out(libdeflate_deflate_compress_bound(compressor, plain.size()));
    out.resize(libdeflate_deflate_compress(compressor, plain.data(), plain.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

// zlib with a strategy, flushing fully every flushEvery bytes (each flush
// ends a block and adds an empty stored one).
std::vector<uint8_t> zlibCompress(const std::vector<uint8_t> &plain, int strategy, size_t flushEvery)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, strategy);
    // The bound does not allow for flushes, so each one gets 64 bytes more. For 70000 bytes
    // flushed every 9000 that is 64 * 8 = 512.
    std::vector<uint8_t> out(deflateBound(&z, plain.size()) + 64 * (plain.size() / flushEvery + 1));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // The test for at == 0 gives empty data one round, which must still finish the stream.
    for (size_t at = 0; at < plain.size() || at == 0; at += flushEvery) {
        const size_t n = std::min(flushEvery, plain.size() - std::min(at, plain.size()));
        z.next_in = const_cast<Bytef *>(plain.data() + std::min(at, plain.size()));
        z.avail_in = static_cast<uInt>(n);
        const bool last = at + flushEvery >= plain.size();
        deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
        if (last)
            break;
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Data of several kinds: noise, runs, text-like words, and image-like rows.
std::vector<uint8_t> sample(int kind, size_t size, unsigned seed)
{
    // The same seed gives the same data, so a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    static const std::string words[] = {"stream ", "endobj ", "/Filter ", "image ", "0 0 1 rg ", "q Q "};
    for (size_t i = 0; i < size; ++i) {
        switch (kind) {
        case 0:
            data[i] = static_cast<uint8_t>(random());
            break;
        case 1:
            data[i] = static_cast<uint8_t>((i / 300) % 7);
            break;
        case 2: {
            const std::string &word = words[(i / 7 + random() % 2) % 6];
            data[i] = static_cast<uint8_t>(word[i % word.size()]);
            break;
        }
        default:
            // The ramp reaches 1499 / 6 = 249 and the noise adds at most 4, so the sum of 253 fits
            // a byte.
            data[i] = static_cast<uint8_t>(i % 1500 / 6 + random() % 5);
            break;
        }
    }
    return data;
}

// Every coder's blocks (stored, fixed and dynamic codes, long and short
// codes, empty stored blocks after full flushes) are found where zlib finds
// them, for data of each kind and size.
TEST(DeflateBlocksTest, FindsTheFinalBlockWhereInflateDoes)
{
    // Counts streams for the failure messages. There are nine per kind and size, so the remainder
    // by nine gives the coder: 25 leaves 7, the default strategy with flushes.
    int compared = 0;
    for (const size_t size : {size_t(0), size_t(1), size_t(700), size_t(70000), size_t(300000)})
        for (int kind = 0; kind < 4; ++kind) {
            const std::vector<uint8_t> plain = sample(kind, size, static_cast<unsigned>(size + kind));
            std::vector<std::vector<uint8_t>> coded;
            for (const int level : {0, 1, 5, 6, 9, 12})
                coded.push_back(libdeflateCompress(plain, level));
            // A flush distance above the size means a single finishing call, and it stays above
            // zero for empty data, where it is a divisor.
            coded.push_back(zlibCompress(plain, Z_FIXED, size + 1));
            coded.push_back(zlibCompress(plain, Z_DEFAULT_STRATEGY, 9000));
            coded.push_back(zlibCompress(plain, Z_RLE, 20000));
            for (const std::vector<uint8_t> &data : coded) {
                const Blocks expected = zlibWalk(data, plain.size());
                ASSERT_TRUE(expected.found) << size << " " << kind;
                const Blocks found = scan(data, plain.size());
                ASSERT_TRUE(found.found) << size << " " << kind << " " << compared;
                EXPECT_EQ(found.finalHeader, expected.finalHeader) << size << " " << kind << " " << compared;
                EXPECT_EQ(found.end, expected.end) << size << " " << kind << " " << compared;
                ++compared;
            }
        }
}

// Data cut short, standing for other than the bytes expected, or damaged
// is refused or, where the damage still reads, agrees with inflate.
TEST(DeflateBlocksTest, RefusesDataThatDoesNotReadBack)
{
    const std::vector<uint8_t> plain = sample(3, 50000, 7);
    const std::vector<uint8_t> data = libdeflateCompress(plain, 6);
    for (size_t cut : {size_t(0), size_t(1), data.size() / 2, data.size() - 1}) {
        const std::vector<uint8_t> shortened(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(scan(shortened, plain.size()).found) << cut;
    }
    // The stream is intact here; only the expected length is off by one.
    EXPECT_FALSE(scan(data, plain.size() - 1).found);
    EXPECT_FALSE(scan(data, plain.size() + 1).found);
    std::mt19937 random(11);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<uint8_t> damaged = data;
        damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        const Blocks found = scan(damaged, plain.size());
        // Refusing a flipped bit is fine. Only an accepted stream has to match inflate.
        if (found.found) {
            const Blocks expected = zlibWalk(damaged, plain.size());
            EXPECT_TRUE(expected.found) << trial;
            EXPECT_EQ(found.end, expected.end) << trial;
        }
    }
}

} // namespace
