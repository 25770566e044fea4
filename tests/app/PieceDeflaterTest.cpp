#include "app/writers/PieceDeflater.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include <zlib.h>

namespace
{

constexpr size_t rowBytes = 1501;

// Rows as PNG filters leave them. Photographic rows are small differences
// with noise, where runs of equal bytes are all that repeats; drawn rows
// repeat whole stretches of earlier rows.
std::vector<uint8_t> rows(bool photo, size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> data(count * rowBytes);
    std::normal_distribution<double> noise(0, 1.5);
    const std::vector<uint8_t> glyph = {0, 0, 0, 255, 255, 0, 0, 255, 0, 255, 255, 255, 0};
    for (size_t i = 0; i < data.size(); ++i) {
        if (photo)
            data[i] = i % rowBytes == 0 ? 1 : static_cast<uint8_t>(static_cast<int>(noise(random)));
        else
            data[i] = i % rowBytes == 0 ? 0 : glyph[(i / 7 + (i / rowBytes) % 3) % glyph.size()];
    }
    return data;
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

TEST(PieceDeflaterTest, ChoosesRunsForPhotographsAndMatchesForDrawings)
{
    PieceDeflater deflater(5);
    const std::vector<uint8_t> photo = rows(true, 400, 1);
    const std::vector<uint8_t> drawing = rows(false, 400, 2);
    EXPECT_EQ(deflater.choose(photo.data(), photo.size(), rowBytes).coder, PieceDeflater::Coder::Runs);
    const PieceDeflater::Method method = deflater.choose(drawing.data(), drawing.size(), rowBytes);
    EXPECT_EQ(method.coder, PieceDeflater::Coder::Matches);
    // Drawings compress well: one level more.
    EXPECT_EQ(method.level, 6);
}

// Pieces of either coder, large (sampled) and small (tried both ways), in
// every order, joined into one stream: it inflates to the rows, and the
// stream's last piece ends it.
TEST(PieceDeflaterTest, PiecesOfEitherCoderJoinIntoOneStream)
{
    struct Piece {
        bool photo;
        size_t rows;
    };
    const std::vector<std::vector<Piece>> streams = {
        {{true, 300}},
        {{false, 300}},
        {{true, 300}, {false, 300}, {true, 300}},
        {{false, 300}, {true, 300}, {false, 2}},
        {{true, 1}, {false, 1}, {true, 1}, {true, 5}, {false, 9}},
    };
    unsigned seed = 10;
    for (const std::vector<Piece> &pieces : streams) {
        SCOPED_TRACE(pieces.size());
        PieceDeflater deflater(5);
        std::vector<uint8_t> plain;
        std::vector<uint8_t> stream;
        for (size_t p = 0; p < pieces.size(); ++p) {
            const std::vector<uint8_t> data = rows(pieces[p].photo, pieces[p].rows, ++seed);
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
