/*
 * Checks the reduction of images to 1, 4 or 8 bits with a colour table, and the conversions to 24
 * or 32 bit colour and to 8-bit gray. The reduction tests paint a source from a formula with
 * colourImage, reduce it, and compare the two through pixelsOf, so that the comparison does not
 * depend on how the table is ordered. Images whose colours fit must come back exactly; where they
 * do not, dithering changes single pixels, so the tests look at averages, counts or grayness
 * instead.
 */
#include "app/writers/ColorQuantizer.h"

#include "app/writers/BitmapConvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace
{

struct Colour {
    int r, g, b;
};

// Calls pixel once for each position, column then row, and stores the result as blue, green, red.
// Values should lie in 0 to 255, as the cast to a byte keeps only the low eight bits.
std::unique_ptr<Bitmap> colourImage(int width, int height, const std::function<Colour(int, int)> &pixel)
{
    BitmapInfoHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = 24;
    auto bitmap = Bitmap::create(header);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Colour c = pixel(x, y);
            uint8_t *p = bitmap->row(y) + 3 * x;
            p[0] = static_cast<uint8_t>(c.b);
            p[1] = static_cast<uint8_t>(c.g);
            p[2] = static_cast<uint8_t>(c.r);
        }
    }
    return bitmap;
}

// Every pixel of a bitmap as red-green-blue, read through its colour table.
std::vector<Colour> pixelsOf(const Bitmap &bitmap)
{
    // Filled row after row from y = 0, so pixel (x, y) is at index y * width + x; the block loops
    // below rely on that.
    std::vector<Colour> all;
    std::vector<uint8_t> bgr(3 * static_cast<size_t>(bitmap.width()));
    for (int y = 0; y < bitmap.height(); ++y) {
        readRowBgr(bitmap, y, bgr.data());
        for (int x = 0; x < bitmap.width(); ++x)
            all.push_back(Colour{bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]});
    }
    return all;
}

bool same(const Colour &a, const Colour &b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Every index of a reduced image lies inside its table.
void expectIndicesInTable(const Bitmap &reduced)
{
    // ASSERT_LT in a helper ends only the helper: the calling test goes on with its next line.
    for (int y = 0; y < reduced.height(); ++y) {
        for (int x = 0; x < reduced.width(); ++x)
            ASSERT_LT(indexAt(reduced.row(y), reduced.bitCount(), x), reduced.colours.size());
    }
}

TEST(ColorQuantizerTest, ColoursThatFitAreKeptExactly)
{
    // 16 colours, in 4 and 8 bits; 2 colours in 1 bit.
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        const int count = bits == 1 ? 2 : 16;
        auto source = colourImage(13, 7, [count](int x, int y) {
            // x + 2 * y runs from 0 to 24, so all 16 values of i occur. The odd factors keep the
            // colours distinct: i = 5 gives (9, 239, 99). The table must then have exactly count
            // entries, even at 8 bits, where 256 would fit.
            const int i = (x + 2 * y) % count;
            return Colour{(i * 53) % 256, (i * 97 + 10) % 256, (i * 31 + 200) % 256};
        });
        auto reduced = reduceColours(*source, bits, PaletteChoice::Adaptive);
        ASSERT_TRUE(reduced);
        EXPECT_EQ(reduced->bitCount(), bits);
        EXPECT_EQ(reduced->colours.size(), static_cast<size_t>(count));
        expectIndicesInTable(*reduced);
        const std::vector<Colour> want = pixelsOf(*source);
        const std::vector<Colour> got = pixelsOf(*reduced);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_TRUE(same(got[i], want[i])) << "pixel " << i;
    }
}

TEST(ColorQuantizerTest, GrayImagesGetGrayTables)
{
    // 256 levels: kept exactly at 8 bits; an even ramp, dithered, at 4 bits.
    auto gradient = colourImage(64, 16, [](int x, int y) {
        // With 64 pixels a row, four rows run through 0 to 255, and the 16 rows do it four times.
        const int v = (x + 64 * y) % 256;
        return Colour{v, v, v};
    });
    auto eight = reduceColours(*gradient, 8, PaletteChoice::Adaptive);
    ASSERT_TRUE(eight);
    EXPECT_TRUE(isGrayPalette(eight->colours));
    const std::vector<Colour> want = pixelsOf(*gradient);
    const std::vector<Colour> got8 = pixelsOf(*eight);
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_TRUE(same(got8[i], want[i])) << "pixel " << i;

    auto four = reduceColours(*gradient, 4, PaletteChoice::Adaptive);
    ASSERT_TRUE(four);
    EXPECT_TRUE(isGrayRamp(four->colours, 4));
    expectIndicesInTable(*four);
    for (const Colour &c : pixelsOf(*four))
        ASSERT_TRUE(c.r == c.g && c.g == c.b);
}

// The table follows the image, and error diffusion keeps the average colour
// of small blocks close to the original's.
TEST(ColorQuantizerTest, ManyColoursAreDitheredOntoAChosenTable)
{
    const int width = 96, height = 64;
    auto source = colourImage(width, height, [](int x, int y) {
        // Red and green alone make each of the 6144 pixels a different colour, far more than 256.
        // Blue climbs by 2 a step and falls back to 0 at x + y = 128, which adds a sharp edge.
        return Colour{x * 255 / (width - 1), y * 255 / (height - 1), ((x + y) * 2) % 256};
    });
    for (int bits : {4, 8}) {
        SCOPED_TRACE(bits);
        auto reduced = reduceColours(*source, bits, PaletteChoice::Adaptive);
        ASSERT_TRUE(reduced);
        EXPECT_LE(reduced->colours.size(), size_t(1) << bits);
        EXPECT_GT(reduced->colours.size(), size_t(1)
                                               << (bits - 1)); // the table is used, not just a few entries
        expectIndicesInTable(*reduced);
        const std::vector<Colour> want = pixelsOf(*source);
        const std::vector<Colour> got = pixelsOf(*reduced);
        double worstBlock = 0, totalBlock = 0;
        int blocks = 0;
        for (int by = 0; by < height; by += 8) {
            for (int bx = 0; bx < width; bx += 8) {
                double d[3] = {0, 0, 0};
                for (int y = by; y < by + 8; ++y) {
                    for (int x = bx; x < bx + 8; ++x) {
                        const Colour &a = want[static_cast<size_t>(y) * width + x];
                        const Colour &b = got[static_cast<size_t>(y) * width + x];
                        // The differences keep their signs, so errors that cancel within a block
                        // count as nothing: +8 on 32 pixels and -8 on the other 32 sum to 0.
                        d[0] += a.r - b.r;
                        d[1] += a.g - b.g;
                        d[2] += a.b - b.b;
                    }
                }
                for (double v : d) {
                    worstBlock = std::max(worstBlock, std::abs(v) / 64);
                    totalBlock += std::abs(v) / 64;
                    // Counts channels, not blocks: 12 by 8 blocks with three channels make 288,
                    // the divisor of the average below.
                    ++blocks;
                }
            }
        }
        // Sixteen colours cannot span the corners of the colour range, so
        // only the average holds there.
        if (bits == 8) {
            EXPECT_LE(worstBlock, 4.0);
        }
        EXPECT_LE(totalBlock / blocks, bits == 8 ? 1.0 : 8.0);
    }
}

TEST(ColorQuantizerTest, GrayRampGivesBlackAndWhiteAtOneBit)
{
    // Mid gray becomes about half white; black and white stay as they are.
    auto source = colourImage(40, 20, [](int x, int) {
        if (x < 10)
            return Colour{0, 0, 0};
        if (x >= 30)
            return Colour{255, 255, 255};
        return Colour{128, 128, 128};
    });
    auto reduced = reduceColours(*source, 1, PaletteChoice::GrayRamp);
    ASSERT_TRUE(reduced);
    EXPECT_TRUE(isGrayRamp(reduced->colours, 1));
    int whiteInMiddle = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            const unsigned index = indexAt(reduced->row(y), 1, x);
            // Index 0 is black and 1 white. The flat areas must stay pure even next to the
            // dithered gray, whose error could spill over the edge.
            if (x < 10)
                ASSERT_EQ(index, 0u);
            else if (x >= 30)
                ASSERT_EQ(index, 1u);
            else
                whiteInMiddle += static_cast<int>(index);
        }
    }
    // The middle has 20 columns by 20 rows, 400 pixels, and 400 * 128 / 255 is about 201.
    EXPECT_NEAR(whiteInMiddle, 200, 20);
}

// One bit of a colour image is black and white with error diffusion; an
// image of two colours keeps them, and so does a two-level gray one.
TEST(ColorQuantizerTest, OneBitIsBlackAndWhiteUnlessTwoColoursFit)
{
    auto gradient = colourImage(64, 32, [](int x, int y) { return Colour{4 * x, 8 * y, 255 - 4 * x}; });
    auto reduced = reduceColours(*gradient, 1, PaletteChoice::Adaptive);
    ASSERT_TRUE(reduced);
    EXPECT_TRUE(isGrayRamp(reduced->colours, 1));
    // Diffusion keeps the mean luma, so the share of white follows it.
    double luma = 0;
    int white = 0;
    for (const Colour &c : pixelsOf(*gradient))
        luma += lumaOf(c.r, c.g, c.b);
    for (const Colour &c : pixelsOf(*reduced)) {
        ASSERT_TRUE((c.r == 0 || c.r == 255) && c.r == c.g && c.g == c.b);
        white += c.r == 255;
    }
    // The sum of luma divided by 255 is the number of white pixels with the same total brightness.
    // The tolerance is 2 percent of 2048 pixels, about 41.
    EXPECT_NEAR(white, luma / 255, 64 * 32 * 0.02);

    const Colour red{200, 30, 40}, blue{30, 60, 220};
    const Colour darkGray{50, 50, 50}, lightGray{200, 200, 200};
    for (auto [first, second] : {std::pair{red, blue}, std::pair{darkGray, lightGray}}) {
        // first takes two thirds of the pixels and second one third. The grays 50 and 200 must
        // come back as such and not be pushed to 0 and 255.
        auto two = colourImage(9, 3, [&](int x, int y) { return (x + y) % 3 ? first : second; });
        auto kept = reduceColours(*two, 1, PaletteChoice::Adaptive);
        ASSERT_TRUE(kept);
        const std::vector<Colour> want = pixelsOf(*two), got = pixelsOf(*kept);
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_TRUE(want[i].r == got[i].r && want[i].g == got[i].g && want[i].b == got[i].b) << i;
    }
}

TEST(ColorQuantizerTest, RefusesDepthsWithoutATable)
{
    auto source = colourImage(2, 2, [](int, int) { return Colour{1, 2, 3}; });
    for (int bits : {0, 2, 16, 24})
        EXPECT_FALSE(reduceColours(*source, bits, PaletteChoice::Adaptive)) << bits;
    Bitmap empty;
    EXPECT_FALSE(reduceColours(empty, 8, PaletteChoice::Adaptive));
}

// ---- depth changes --------------------------------------------------------

TEST(BitmapConvertTest, ExpandsEveryDepthToColour)
{
    // One image of three pixels in a single row. At 1 bit the row 0x40 is binary 0100 0000, read
    // from the top bit as indices 0, 1, 0: red, blue, red. At 4 bits 0x17 holds indices 1 and 7,
    // high half first.
    struct Case {
        int bits;
        std::vector<uint8_t> row; // one stored row
        // RgbQuad lists blue first: RgbQuad{1, 2, 3, 0} is the colour {3, 2, 1} in want. Empty for
        // 16 and 32 bits, where the pixels hold their colour themselves.
        std::vector<RgbQuad> table;
        std::vector<Colour> want;
    } cases[] = {
        {1, {0x40}, {RgbQuad{0, 0, 255, 0}, RgbQuad{255, 0, 0, 0}}, {{255, 0, 0}, {0, 0, 255}, {255, 0, 0}}},
        // The second pixel's index 7 is past the two-entry table: black.
        {4, {0x17, 0x00}, {RgbQuad{9, 8, 7, 0}, RgbQuad{1, 2, 3, 0}}, {{3, 2, 1}, {0, 0, 0}, {7, 8, 9}}},
        {8,
         {2, 0, 1},
         {RgbQuad{0, 0, 0, 0}, RgbQuad{50, 60, 70, 0}, RgbQuad{255, 255, 255, 0}},
         {{255, 255, 255}, {0, 0, 0}, {70, 60, 50}}},
        // 5-5-5: white, pure blue, pure red.
        {16, {0xff, 0x7f, 0x1f, 0x00, 0x00, 0x7c}, {}, {{255, 255, 255}, {0, 0, 255}, {255, 0, 0}}},
        {32, {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99}, {}, {{3, 2, 1}, {6, 5, 4}, {9, 8, 7}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bits);
        BitmapInfoHeader header;
        header.width = 3;
        header.height = 1;
        header.bitCount = static_cast<uint16_t>(c.bits);
        auto source = Bitmap::create(header, c.table.data(), static_cast<int>(c.table.size()));
        std::copy(c.row.begin(), c.row.end(), source->row(0));
        for (int to : {24, 32}) {
            auto expanded = convertToBgr(*source, to);
            ASSERT_TRUE(expanded);
            EXPECT_EQ(expanded->bitCount(), to);
            const std::vector<Colour> got = pixelsOf(*expanded);
            for (size_t i = 0; i < c.want.size(); ++i)
                EXPECT_TRUE(same(got[i], c.want[i])) << "pixel " << i << " to " << to;
        }
        auto gray = convertToGray8(*source);
        ASSERT_TRUE(gray);
        EXPECT_TRUE(isGrayRamp(gray->colours, 8));
        for (size_t i = 0; i < c.want.size(); ++i) {
            const Colour &w = c.want[i];
            // In a full 8-bit gray ramp the index equals the gray level, so the stored byte can be
            // compared with the luma directly.
            EXPECT_EQ(gray->row(0)[i], lumaOf(w.r, w.g, w.b));
        }
    }
    // With the common red weight of 0.299, 255 gives 76.2. Equal channels must keep their value,
    // so the weights have to add up to one.
    EXPECT_EQ(lumaOf(255, 0, 0), 76);
    EXPECT_EQ(lumaOf(200, 200, 200), 200);
}

} // namespace
