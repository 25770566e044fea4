#include "app/writers/PieceDeflater.h"

#include "app/writers/PngRowFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <zlib.h>

namespace
{

constexpr size_t width = 500;
constexpr size_t rowBytes = width * 3 + 1;

enum class Kind {
    Photo,   // smooth tones under sensor noise: only runs of equal bytes repeat
    Texture, // short patterns that recur among noise
    Drawing, // stretches of earlier rows repeat across the width
    Flat,    // few colours in large areas
};

// count RGB rows of the kind, filtered as the PNG encoder filters them.
std::vector<uint8_t> rows(Kind kind, size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> sensor(0, 1.5);
    std::vector<std::vector<uint8_t>> patterns(32, std::vector<uint8_t>(48));
    for (std::vector<uint8_t> &pattern : patterns)
        for (uint8_t &b : pattern)
            b = static_cast<uint8_t>(random());
    const std::vector<uint8_t> glyph = {0, 0, 0, 255, 255, 0, 0, 255, 0, 255, 255, 255, 0};
    std::vector<uint8_t> pixels(count * width * 3);
    for (size_t y = 0; y < count; ++y)
        for (size_t i = 0; i < width * 3; ++i) {
            const size_t x = i / 3;
            const size_t c = i % 3;
            int v = 0;
            switch (kind) {
            case Kind::Photo:
                v = 100 + static_cast<int>(x / 9 + y / 7 + c * 20) + static_cast<int>(sensor(random));
                break;
            case Kind::Texture:
                v = random() % 4 == 0 ? static_cast<int>(random() % 256)
                                      : patterns[(x / 16 + y * 7) % patterns.size()][i % 48];
                break;
            case Kind::Drawing:
                v = glyph[(i / 7 + y % 3) % glyph.size()];
                break;
            case Kind::Flat:
                v = static_cast<int>(((x / 40 + y / 30) % 16) * 16);
                break;
            }
            pixels[y * width * 3 + i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    std::vector<uint8_t> filtered(count * rowBytes);
    for (size_t y = 0; y < count; ++y)
        filterPngRow(PngFilterChoice::Adaptive, &pixels[y * width * 3],
                     y == 0 ? nullptr : &pixels[(y - 1) * width * 3], width * 3, 3, &filtered[y * rowBytes]);
    return filtered;
}

// Inflates a whole zlib stream; empty unless it ends exactly at the end of data.
std::vector<uint8_t> inflated(const std::vector<uint8_t> &data)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(1 << 16);
    z.next_in = const_cast<Bytef *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer.data(), z.next_out);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END && z.avail_in == 0 ? out : std::vector<uint8_t>();
}

// Each kind of data goes to the coder that suits it; libdeflate searches one
// level deeper on data that compresses well.
TEST(PieceDeflaterTest, ChoosesTheCoderForTheData)
{
    using Coder = PieceDeflater::Coder;
    const struct {
        Kind kind;
        Coder coder;
        int level;
    } cases[] = {
        {Kind::Photo, Coder::ZlibRuns, 5},
        {Kind::Texture, Coder::Libdeflate, 5},
        {Kind::Drawing, Coder::Zlib, 5},
        {Kind::Flat, Coder::Libdeflate, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        PieceDeflater deflater(5);
        const std::vector<uint8_t> data = rows(c.kind, 400, 1);
        const PieceDeflater::Method method = deflater.choose(data.data(), data.size(), rowBytes);
        EXPECT_EQ(method.coder, c.coder);
        if (c.coder == Coder::Libdeflate) {
            EXPECT_EQ(method.level, c.level);
        }
    }
}

// Pieces of every coder, large (sampled) and small (tried every way), in
// every order, joined into one stream: it inflates to the rows, zlib's
// matches into the piece before included, and the last piece ends it.
TEST(PieceDeflaterTest, PiecesOfEitherCoderJoinIntoOneStream)
{
    struct Piece {
        Kind kind;
        size_t rows;
    };
    const std::vector<std::vector<Piece>> streams = {
        {{Kind::Photo, 300}},
        {{Kind::Drawing, 300}},
        {{Kind::Photo, 300}, {Kind::Drawing, 300}, {Kind::Drawing, 300}, {Kind::Texture, 300}},
        {{Kind::Flat, 300}, {Kind::Drawing, 300}, {Kind::Photo, 300}, {Kind::Drawing, 2}},
        {{Kind::Photo, 1}, {Kind::Drawing, 1}, {Kind::Drawing, 1}, {Kind::Flat, 5}, {Kind::Texture, 9}},
    };
    unsigned seed = 10;
    for (const std::vector<Piece> &pieces : streams) {
        SCOPED_TRACE(pieces.size());
        PieceDeflater deflater(5);
        std::vector<uint8_t> plain;
        std::vector<uint8_t> stream;
        for (size_t p = 0; p < pieces.size(); ++p) {
            const std::vector<uint8_t> data = rows(pieces[p].kind, pieces[p].rows, ++seed);
            plain.insert(plain.end(), data.begin(), data.end());
            const std::span<const uint8_t> packed =
                deflater.compress(data.data(), data.size(), rowBytes, p + 1 == pieces.size());
            ASSERT_FALSE(packed.empty());
            stream.insert(stream.end(), packed.begin(), packed.end());
        }
        EXPECT_EQ(inflated(stream), plain);
    }
}

} // namespace
