#include "filters/InflateAhead.h"
#include "filters/DeflateBlockFinder.h"
#include "filters/FlateStream.h"
#include "filters/MarkedInflater.h"
#include "fuzz/MarkedCheck.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

namespace
{

using Bytes = std::vector<unsigned char>;

// Rows of an RGB image with noise: its matches reach into the row above
// all the way through, as real image data's do.
Bytes imageRows(size_t rows)
{
    const size_t width = 1500;
    Bytes out;
    out.reserve(rows * width * 3);
    for (size_t y = 0; y < rows; ++y) {
        for (size_t x = 0; x < width; ++x) {
            const auto noise = static_cast<unsigned char>(((x * 2654435761u) ^ (y * 40503u)) >> 29);
            out.push_back(static_cast<unsigned char>(x / 6 + noise));
            out.push_back(static_cast<unsigned char>(y / 3));
            out.push_back(static_cast<unsigned char>((x + y) / 8 + noise));
        }
    }
    return out;
}

// Text that inflates many times over.
Bytes text(size_t size)
{
    static const char *words[] = {"stream ",       "endstream ", "obj ", "/Filter ",
                                  "/FlateDecode ", "1 0 R ",     "\n"};
    std::mt19937 random(7);
    Bytes out;
    while (out.size() < size) {
        const char *word = words[random() % 7];
        out.insert(out.end(), word, word + std::strlen(word));
    }
    return out;
}

Bytes noise(size_t size)
{
    std::mt19937 random(11);
    Bytes out(size);
    for (unsigned char &b : out)
        b = static_cast<unsigned char>(random());
    return out;
}

// Runs of a byte or of a short pattern, which zlib codes as matches longer
// than their distance: a run that goes on past a block boundary copies its
// history byte many times over.
Bytes runs(size_t size)
{
    std::mt19937 random(5);
    Bytes out;
    while (out.size() < size) {
        const size_t period = 1 + random() % 4;
        const size_t length = 3 + random() % 60;
        for (size_t i = 0; i < period; ++i)
            out.push_back(static_cast<unsigned char>(random() % 8));
        for (size_t i = period; i < length; ++i)
            out.push_back(out[out.size() - period]);
    }
    return out;
}

// Parts of noise, text and rows one after another.
Bytes mixed()
{
    Bytes out;
    for (int i = 0; i < 3; ++i) {
        const Bytes a = noise(150000);
        const Bytes b = text(300000);
        const Bytes c = imageRows(40);
        out.insert(out.end(), a.begin(), a.end());
        out.insert(out.end(), b.begin(), b.end());
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

struct Compression {
    int level = 6;
    int strategy = Z_DEFAULT_STRATEGY;
    int windowBits = 15;
    size_t flushEvery = 0; // a full flush after so many input bytes
};

// Raw deflate data of input.
Bytes deflateRaw(const Bytes &input, const Compression &how)
{
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, how.level, Z_DEFLATED, -how.windowBits, 8, how.strategy), Z_OK);
    Bytes out(deflateBound(&zs, input.size()) + input.size() / 100 + 4096);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    size_t at = 0;
    for (;;) {
        const size_t step = how.flushEvery > 0 ? how.flushEvery : input.size();
        const size_t n = std::min(step, input.size() - at);
        zs.next_in = const_cast<Bytef *>(input.data() + at);
        zs.avail_in = static_cast<uInt>(n);
        at += n;
        const bool last = at == input.size();
        EXPECT_NE(deflate(&zs, last ? Z_FINISH : Z_FULL_FLUSH), Z_STREAM_ERROR);
        if (last)
            break;
    }
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Reads source to its end in pieces of changing sizes.
template <class Source> Bytes readAll(Source &source)
{
    Bytes bytes;
    unsigned step = 1;
    for (;;) {
        const size_t want = 1 + (step = step * 1103515245u + 12345u) % 70001;
        const size_t before = bytes.size();
        bytes.resize(before + want);
        const size_t got = source.read(bytes.data() + before, want);
        bytes.resize(before + got);
        if (got < want)
            return bytes;
    }
}

// What zlib gives on one thread: the stream behind a plain zlib header.
Bytes serial(const Bytes &raw)
{
    Bytes wrapped = {0x78, 0x9c};
    wrapped.insert(wrapped.end(), raw.begin(), raw.end());
    FlateStream stream(std::make_unique<MemorySource>(std::move(wrapped)));
    return readAll(stream);
}

Bytes ahead(const Bytes &raw, TaskHelpers &helpers, const InflateSizes &sizes, size_t firstBytes,
            uint64_t *helped = nullptr)
{
    firstBytes = std::min(firstBytes, raw.size());
    Bytes first(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(firstBytes));
    Bytes rest(raw.begin() + static_cast<std::ptrdiff_t>(firstBytes), raw.end());
    InflateAhead stream(std::make_unique<MemorySource>(std::move(rest)), std::move(first), false, helpers,
                        sizes);
    Bytes bytes = readAll(stream);
    EXPECT_TRUE(stream.ended());
    if (helped != nullptr)
        *helped = stream.helpedBytes();
    return bytes;
}

struct DataCase {
    const char *name;
    Bytes (*make)();
    Compression how;
    bool mostlyHelped = false; // long enough, and of blocks with their own codes
};

const std::vector<DataCase> &dataCases()
{
    static const std::vector<DataCase> cases = {
        {"image rows", [] { return imageRows(400); }, {}, true},
        {"image rows, level 1", [] { return imageRows(400); }, {1}, true},
        {"image rows, full flushes",
         [] { return imageRows(400); },
         {6, Z_DEFAULT_STRATEGY, 15, 100000},
         true},
        {"image rows, 1 KiB window", [] { return imageRows(300); }, {6, Z_DEFAULT_STRATEGY, 10}, true},
        {"text", [] { return text(3000000); }, {9}},
        {"noise, stored", [] { return noise(600000); }, {}},
        {"fixed codes", [] { return imageRows(200); }, {6, Z_FIXED}},
        {"Huffman only", [] { return imageRows(200); }, {6, Z_HUFFMAN_ONLY}},
        {"runs", [] { return runs(2000000); }, {}},
        {"mixed", mixed, {}},
    };
    return cases;
}

// Chunks far smaller than a real run's, so that small data crosses many,
// and helpers asked whatever the data.
InflateSizes smallChunks()
{
    InflateSizes sizes;
    sizes.chunkBytes = 24 << 10;
    sizes.leastChunkBytes = 2 << 10;
    sizes.segmentBytes = 96 << 10;
    sizes.mostHelpedRatio = 1u << 20;
    sizes.judgedAfter = 1;
    return sizes;
}

// Where each block of raw starts, in bits, as zlib inflates it from the
// start, and where its last block ends.
std::vector<uint64_t> blockStarts(const Bytes &raw)
{
    z_stream zs{};
    EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
    Bytes out(1 << 16);
    zs.next_in = const_cast<Bytef *>(raw.data());
    zs.avail_in = static_cast<uInt>(raw.size());
    std::vector<uint64_t> starts = {0};
    int status = Z_OK;
    while (status == Z_OK) {
        do {
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            status = inflate(&zs, Z_BLOCK);
        } while (status == Z_OK && (zs.data_type & 128) == 0);
        starts.push_back(static_cast<uint64_t>(zs.next_in - raw.data()) * 8 - (zs.data_type & 7));
        if ((zs.data_type & 64) != 0)
            break;
    }
    inflateEnd(&zs);
    EXPECT_EQ(status, Z_OK);
    return starts;
}

} // namespace

// Helpers that inflate, helpers that run each task at once, helpers that
// take every task and never run one (so the reader calls them off), and
// helpers that take none: the bytes are zlib's, and where zlib stops, on
// whole, damaged, cut and overlong data of every kind of block and window.
TEST(InflateAheadTest, GivesTheBytesZlibGives)
{
    using Mode = TestHelpers::Mode;
    for (const DataCase &data : dataCases()) {
        const Bytes raw = deflateRaw(data.make(), data.how);
        Bytes damaged = raw;
        damaged[damaged.size() * 2 / 5] ^= 0x5a;
        damaged[damaged.size() * 2 / 5 + 1] ^= 0xa5;
        const Bytes cut(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(raw.size() * 3 / 5));
        Bytes overlong = raw;
        const Bytes tail = noise(5000);
        overlong.insert(overlong.end(), tail.begin(), tail.end());
        const std::pair<const char *, const Bytes *> variants[] = {
            {"whole", &raw}, {"damaged", &damaged}, {"cut", &cut}, {"overlong", &overlong}};
        for (const auto &[variant, bytes] : variants) {
            const Bytes expected = serial(*bytes);
            for (const Mode mode : {Mode::threads, Mode::atOnce, Mode::never, Mode::refuse}) {
                if (mode != Mode::threads && mode != Mode::atOnce && bytes != &raw)
                    continue;
                TestHelpers helpers(mode, 6, 4);
                uint64_t helped = 0;
                const Bytes got = ahead(*bytes, helpers, smallChunks(), 5000, &helped);
                SCOPED_TRACE(std::string(data.name) + ", " + variant + ", mode " +
                             std::to_string(static_cast<int>(mode)));
                ASSERT_EQ(got.size(), expected.size());
                EXPECT_TRUE(got == expected);
                // Data of blocks with their own codes is mostly the helpers'
                // when they run each task as it is offered. Helper threads
                // may be slower than the reader, which then calls their
                // chunks off, so how much they inflate depends on the load.
                if (mode == Mode::atOnce && bytes == &raw && data.mostlyHelped) {
                    EXPECT_GT(helped, got.size() / 2);
                }
            }
        }
    }
}

// What follows the last block is not the data's, however well it inflates:
// here the blocks of other deflate data, written from the bit where the last
// block ends. The output ends with the last block, as zlib's does, when the
// reader inflated that block itself.
TEST(InflateAheadTest, EndsWithTheLastBlockWhateverFollowsIt)
{
    // Fixed codes, whose blocks helpers do not look for, leave the data to
    // the reader; the blocks after it have codes of their own.
    const Bytes plain = imageRows(60);
    const Bytes data = deflateRaw(plain, {6, Z_FIXED});
    const Bytes after = deflateRaw(imageRows(200), {});
    const uint64_t end = blockStarts(data).back();
    Bytes joined(data.begin(), data.begin() + static_cast<std::ptrdiff_t>((end + 7) / 8));
    if (end % 8 != 0)
        joined.back() &= static_cast<unsigned char>((1u << (end % 8)) - 1);
    joined.resize(joined.size() + after.size() + 1);
    for (size_t i = 0; i < after.size(); ++i) {
        const uint64_t bit = end + i * 8;
        joined[bit / 8] |= static_cast<unsigned char>(after[i] << (bit % 8));
        if (bit % 8 != 0)
            joined[bit / 8 + 1] |= static_cast<unsigned char>(after[i] >> (8 - bit % 8));
    }
    ASSERT_TRUE(serial(joined) == plain);
    for (const TestHelpers::Mode mode : {TestHelpers::Mode::atOnce, TestHelpers::Mode::threads}) {
        TestHelpers helpers(mode, 6, 4);
        const Bytes got = ahead(joined, helpers, smallChunks(), 0);
        EXPECT_EQ(got.size(), plain.size());
        EXPECT_TRUE(got == plain);
    }
}

// Data that inflates many times its size is left to the reader, and data
// that inflates a few times is not, as soon as the first bytes tell.
TEST(InflateAheadTest, HelpsOnlyWhereInflatingTakesTime)
{
    InflateSizes sizes = smallChunks();
    sizes.mostHelpedRatio = 8;
    sizes.judgedAfter = 16 << 10;
    for (const bool dense : {false, true}) {
        const Bytes plain = dense ? text(3000000) : imageRows(400);
        const Bytes raw = deflateRaw(plain, {9});
        ASSERT_EQ(dense, raw.size() * 8 < plain.size());
        TestHelpers helpers(TestHelpers::Mode::atOnce, 6);
        uint64_t helped = 0;
        EXPECT_TRUE(ahead(raw, helpers, sizes, 0, &helped) == plain);
        if (dense) {
            EXPECT_EQ(helped, 0u);
        } else {
            EXPECT_GT(helped, plain.size() / 2);
        }
    }
}

// A large stream read through FlateStream is inflated with the helpers'
// help, to the bytes it gives alone; and a reader that stops early leaves
// its helpers to end on their own.
TEST(InflateAheadTest, FlateStreamUsesHelpersForLargeData)
{
    const Bytes rows = imageRows(3900);
    ASSERT_GT(rows.size(), FlateStream::helpedStreamBytes);
    Bytes zlib(compressBound(rows.size()));
    uLongf length = zlib.size();
    ASSERT_EQ(compress2(zlib.data(), &length, rows.data(), rows.size(), 6), Z_OK);
    zlib.resize(length);

    TestHelpers helpers(TestHelpers::Mode::threads, 8, 6);
    FlateStream helped(std::make_unique<MemorySource>(zlib), rows.size(), &helpers);
    const Bytes got = readAll(helped);
    EXPECT_FALSE(helped.failed());
    EXPECT_TRUE(got == rows);

    for (const size_t stopAt : {size_t(1), size_t(3) << 20}) {
        FlateStream early(std::make_unique<MemorySource>(zlib), rows.size(), &helpers);
        Bytes part(stopAt);
        ASSERT_EQ(early.read(part.data(), part.size()), part.size());
        EXPECT_TRUE(std::equal(part.begin(), part.end(), rows.begin()));
    }
}

// Every block with its own codes that zlib writes is recognised where it
// starts, and the search from a position finds nothing later than the next
// such block.
TEST(InflateAheadTest, FinderRecognisesEveryDynamicBlock)
{
    for (const DataCase &data : dataCases()) {
        const Bytes raw = deflateRaw(data.make(), data.how);
        const std::vector<uint64_t> starts = blockStarts(raw);
        std::vector<uint64_t> dynamicStarts;
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
            // The block type sits after the final-block bit.
            const uint64_t boundary = starts[i];
            const size_t byte = static_cast<size_t>(boundary >> 3);
            const unsigned type = static_cast<unsigned>(
                ((raw[byte] | (byte + 1 < raw.size() ? raw[byte + 1] << 8 : 0)) >> ((boundary & 7) + 1)) & 3);
            if (type == 2)
                dynamicStarts.push_back(boundary);
        }
        SCOPED_TRACE(data.name);
        for (size_t i = 0; i < dynamicStarts.size(); ++i) {
            EXPECT_TRUE(isDynamicBlockHeader(raw.data(), raw.size(), dynamicStarts[i])) << dynamicStarts[i];
            const uint64_t from = i == 0 ? 0 : dynamicStarts[i - 1] + 1;
            const std::optional<uint64_t> found =
                findDynamicBlock(raw.data(), raw.size(), from, raw.size() * 8);
            ASSERT_TRUE(found.has_value());
            EXPECT_LE(*found, dynamicStarts[i]);
        }
    }
}

// The search's quick tests drop no position the header check takes: at
// every bit of the start of data of every kind (noise among them, whose
// random bits pass the first tests often), it finds the first position in a
// window that a check of each position in turn finds.
TEST(InflateAheadTest, FinderTakesTheFirstPositionTheHeaderCheckTakes)
{
    constexpr uint64_t window = 512;
    for (const DataCase &data : dataCases()) {
        const Bytes raw = deflateRaw(data.make(), data.how);
        SCOPED_TRACE(data.name);
        const uint64_t end = std::min<uint64_t>(raw.size() * 8, 16384 * 8);
        for (uint64_t from = 0; from < end; from += window) {
            std::optional<uint64_t> first;
            for (uint64_t bit = from; bit < from + window && !first; ++bit) {
                if (isDynamicBlockHeader(raw.data(), raw.size(), bit))
                    first = bit;
            }
            ASSERT_EQ(findDynamicBlock(raw.data(), raw.size(), from, from + window), first) << from;
        }
    }
}

// From block boundaries of data of every kind, whole and damaged, with the
// input in one span or split in two at a byte anywhere: what the marked
// inflation gives is zlib's behind either made-up history, and on whole data
// it goes on exactly to the first boundary at or past where it may stop.
TEST(InflateAheadTest, MarkedInflationIsZlibBehindEitherHistory)
{
    const std::atomic<bool> never{false};
    for (const DataCase &data : dataCases()) {
        const Bytes raw = deflateRaw(data.make(), data.how);
        const std::vector<uint64_t> starts = blockStarts(raw);
        SCOPED_TRACE(data.name);
        const size_t step = std::max<size_t>(starts.size() / 25, 1);
        for (size_t k = 0; k + 1 < starts.size(); k += step) {
            const uint64_t start = starts[k];
            // Stop just past a boundary a few blocks on, or at the end.
            const size_t ahead = std::min<size_t>(3, starts.size() - 1 - k);
            const bool toEnd = k + ahead == starts.size() - 1;
            const uint64_t stop = toEnd ? UINT64_MAX : starts[k + ahead] - 1;
            Bytes damaged = raw;
            const size_t hit = std::min(raw.size() - 1, static_cast<size_t>(start / 8) + 40 + k % 300);
            damaged[hit] ^= 0x5a;
            for (const Bytes *bytes : {&raw, static_cast<const Bytes *>(&damaged)}) {
                const size_t split =
                    std::min(bytes->size(), static_cast<size_t>(start / 8) + 1 + (k * 7919) % 60000);
                for (const size_t firstSize : {bytes->size(), split}) {
                    MarkedInput input;
                    input.first = bytes->data();
                    input.firstSize = firstSize;
                    input.second = bytes->data() + firstSize;
                    input.secondSize = bytes->size() - firstSize;
                    MarkedBuffer one;
                    MarkedBuffer two;
                    const MarkedInflation made =
                        inflateMarked(input, start, stop, size_t(16) << 20, one, two, never);
                    SCOPED_TRACE("block " + std::to_string(k) + (bytes == &raw ? ", whole" : ", damaged") +
                                 ", split at " + std::to_string(firstSize));
                    EXPECT_TRUE(markedMatchesZlib(bytes->data(), bytes->size(), start, made, one, two));
                    if (bytes == &raw) {
                        EXPECT_TRUE(made.usable);
                        EXPECT_EQ(made.final, toEnd);
                        EXPECT_EQ(made.endBit, starts[k + ahead]);
                    }
                }
            }
        }
        // With little room for output it stops at the last boundary that fits.
        MarkedInput input;
        input.first = raw.data();
        input.firstSize = raw.size();
        MarkedBuffer one;
        MarkedBuffer two;
        constexpr size_t most = 150000;
        const MarkedInflation made = inflateMarked(input, 0, UINT64_MAX, most, one, two, never);
        EXPECT_TRUE(markedMatchesZlib(raw.data(), raw.size(), 0, made, one, two));
        EXPECT_LE(made.length, most);
        EXPECT_FALSE(made.final);
    }
}
