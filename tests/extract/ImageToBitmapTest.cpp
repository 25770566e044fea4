/*
 * Checks how imageToBitmap turns an ImageSource into a Bitmap: grid size, colour tables, sample
 * widening, /Decode handling, scaling and result codes. Each test fills a FakeImage with plain
 * values, runs it through convert and inspects the bitmap and code that come back. The rowBytes
 * helper reads pixels counted from the top row, while storedRow exposes the bottom-up order in
 * memory. Colour pixels are expected as blue, green, red, and rows are padded to a multiple of
 * four bytes. Four outcomes are told apart: code 0, -4 for an unsupported space or depth, -5 for a
 * refused size, and a code left untouched when there is no data.
 */
#include "extract/ImageToBitmap.h"

#include "content/ColorSpaceKind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr uint8_t NONE = COLORSPACE_NONE, GRAY = COLORSPACE_DEVICEGRAY, RGB = COLORSPACE_DEVICERGB,
                  CMYK = COLORSPACE_DEVICECMYK, CALGRAY = COLORSPACE_CALGRAY, CALRGB = COLORSPACE_CALRGB,
                  LAB = COLORSPACE_LAB, ICC = COLORSPACE_ICCBASED, SEPARATION = COLORSPACE_SEPARATION,
                  INDEXED = COLORSPACE_INDEXED, DEVICEN = COLORSPACE_DEVICEN, PATTERN = COLORSPACE_PATTERN;

// An image made of plain values: a w x h sample grid placed at 72 pixels per inch.
struct FakeImage : ImageSource {
    // The sample grid and the placed size both start as w x h, so at the default 72 per inch one
    // sample covers one unit. A test that needs them to differ overwrites the fields afterwards.
    FakeImage(uint8_t colorSpace, int32_t bitsPerComponent, int w, int h,
              std::vector<unsigned char> bytes = {})
        : pixelWidth(w), pixelHeight(h), width(w), height(h), kind(colorSpace), bits(bitsPerComponent),
          data(std::move(bytes))
    {
    }

    int32_t getPixelWidth() const override { return pixelWidth; }
    int32_t getPixelHeight() const override { return pixelHeight; }
    double getWidth() const override { return width; }
    double getHeight() const override { return height; }
    double getHRes() const override { return hres; }
    double getVRes() const override { return vres; }
    uint8_t getColorSpace() const override { return kind; }
    int32_t getComponents() const override { return components; }
    int32_t getBaseComponents() const override { return baseComponents; }
    uint8_t getBaseColorSpace() const override { return baseKind; }
    int32_t getBitsPerComponent() const override { return bits; }
    bool isImageMask() const override { return mask; }
    unsigned char *getPalette(int32_t &length) override
    {
        length = 0;
        // The flag, not an empty vector, decides between a null palette and a present one, so a
        // test must set hasPalette as well as palette.
        if (!hasPalette)
            return nullptr;
        length = static_cast<int32_t>(palette.size());
        return palette.data();
    }
    const unsigned char *getPaletteString(int32_t &length) override
    {
        // This lookup is independent of hasPalette: filling paletteString alone gives an image
        // whose getPalette returns null but whose colours exist here.
        length = static_cast<int32_t>(paletteString.size());
        return paletteString.empty() ? nullptr : paletteString.data();
    }
    unsigned char *getData(int32_t &length) override
    {
        length = 0;
        // Null here stands for an image whose data cannot be had, which differs from data that is
        // merely too short.
        if (!hasData)
            return nullptr;
        // An exactly sized heap block, so that the sanitizer catches a read past its end.
        exact = std::make_unique<unsigned char[]>(data.empty() ? 1 : data.size());
        std::memcpy(exact.get(), data.data(), data.size());
        length = lengthOverride != 0 ? lengthOverride : static_cast<int32_t>(data.size());
        return exact.get();
    }

    const std::vector<double> &getDecode() const override { return decode; }
    DecodeInfo getDecodeInfo() const override { return info; }
    int getSMaskInData() const override { return smaskInData; }

    int32_t pixelWidth, pixelHeight;
    double width, height, hres = 72, vres = 72;
    // Empty stands for an image without a /Decode array; otherwise it holds a minimum and maximum
    // pair for each component, or one pair for Indexed.
    std::vector<double> decode;
    DecodeInfo info;
    uint8_t kind, baseKind = 0;
    int32_t components = 0, baseComponents = 0, bits, smaskInData = 0;
    bool mask = false, hasPalette = false, hasData = true;
    int32_t lengthOverride = 0;
    std::vector<unsigned char> palette, paletteString, data;
    // Owns the block last handed out by getData. The next getData call replaces it, so an earlier
    // pointer dies then, and the last one dies with the image.
    std::unique_ptr<unsigned char[]> exact;
};

// Copies the first count bytes of a row, with y = 0 at the top of the picture. The count is in
// bytes, not pixels, and is not checked against the stride, so the caller must keep it within the
// row; a count equal to the stride takes in the padding too.
std::vector<uint8_t> rowBytes(const Bitmap &bitmap, int32_t y, size_t count)
{
    const uint8_t *row = bitmap.row(y);
    return {row, row + count};
}

// Pairs the two outputs so that tests can unpack them with a structured binding. The bitmap may be
// null whatever the code says, so both need checking.
struct Converted {
    std::unique_ptr<Bitmap> bitmap;
    int code;
};

Converted convert(FakeImage &image, double scale = 1.0)
{
    // 99 is a marker that differs from the codes expected of a conversion. If it is still there
    // afterwards, imageToBitmap never wrote to the slot.
    Converted result{nullptr, 99};
    result.bitmap = imageToBitmap(image, scale, &result.code);
    return result;
}

TEST(ImageToBitmapTest, GrayKeepsTopRowOnTopWithPaddedRowsAndGrayRamp)
{
    FakeImage image(GRAY, 8, 3, 2, {1, 2, 3, 4, 5, 6});
    // The grid is the dictionary's, whatever the placement: here a degenerate one.
    image.width = 0;
    // With a zero width and resolution, any size derived from the placement would collapse or
    // divide by zero, so getting 3 x 2 shows that the pixel counts are used.
    image.hres = 0;
    auto [bitmap, code] = convert(image);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(bitmap->header.size, 40u);
    EXPECT_EQ(bitmap->width(), 3);
    EXPECT_EQ(bitmap->height(), 2);
    EXPECT_EQ(bitmap->bitCount(), 8);
    // Three 8-bit samples take 3 bytes and round up to 4; two such rows make the 8 bytes of
    // sizeImage.
    EXPECT_EQ(bitmap->stride(), 4u);
    EXPECT_EQ(bitmap->header.sizeImage, 8u);
    // In a bitmap header, zero colours used means the full table for the depth, hence 256 entries
    // are still present at 8 bits.
    EXPECT_EQ(bitmap->header.clrUsed, 0u);
    ASSERT_EQ(bitmap->colours.size(), 256u);
    EXPECT_EQ(bitmap->colours[200].red, 200);
    EXPECT_EQ(bitmap->colours[200].blue, 200);
    EXPECT_EQ(rowBytes(*bitmap, 0, 4), (std::vector<uint8_t>{1, 2, 3, 0}));
    EXPECT_EQ(rowBytes(*bitmap, 1, 4), (std::vector<uint8_t>{4, 5, 6, 0}));
    EXPECT_EQ(bitmap->storedRow(0)[0], 4); // bottom-up storage
}

TEST(ImageToBitmapTest, ThreeComponentSpacesBecomeBlueGreenRed)
{
    for (uint8_t kind : {RGB, CALRGB, ICC}) {
        FakeImage image(kind, 8, 2, 1, {10, 20, 30, 40, 50, 60});
        // ICC needs this count to be read as RGB, since its family code alone does not tell how
        // many components a sample has.
        image.components = 3;
        auto [bitmap, code] = convert(image);
        ASSERT_NE(bitmap, nullptr) << int(kind);
        EXPECT_EQ(bitmap->bitCount(), 24);
        EXPECT_TRUE(bitmap->colours.empty());
        // Two pixels take 6 bytes, so two zero bytes pad the row to 8.
        EXPECT_EQ(rowBytes(*bitmap, 0, 8), (std::vector<uint8_t>{30, 20, 10, 60, 50, 40, 0, 0})) << int(kind);
    }
}

TEST(ImageToBitmapTest, CmykSubtractsWithSaturation)
{
    // Each of red, green and blue is 255 minus the sum of its ink and black, never below 0. The
    // last pixel has cyan 200 and black 100, so red would be 255 - 300 and stops at 0, while green
    // is 255 - 100 = 155.
    FakeImage image(CMYK, 8, 3, 1, {0, 0, 0, 0, 0, 0, 0, 255, 200, 0, 0, 100});
    auto [bitmap, code] = convert(image);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->bitCount(), 24);
    // white; black; red 0 (200 + 100 saturates), green and blue 155
    EXPECT_EQ(rowBytes(*bitmap, 0, 9), (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 155, 155, 0}));
}

// The number of entries is the lookup length divided by the components of the base space: 12 / 3 =
// 4, 8 / 4 = 2 and 3 / 1 = 3. Lookup colours go through the same conversion as pixels: the second
// CMYK entry 200, 0, 50, 100 gives red 0, green 155 and blue 105.
TEST(ImageToBitmapTest, IndexedColourTables)
{
    struct Case {
        uint8_t base;
        int32_t baseComponents;
        std::vector<unsigned char> lookup;
        uint32_t entries;
        // Expected table entry 1, written in the order blue, green, red, reserved. Entry 1 is used
        // because its position also depends on the right number of bytes per entry.
        RgbQuad second;
    };
    const Case cases[] = {
        {RGB, 3, {1, 2, 3, 10, 20, 30, 4, 5, 6, 7, 8, 9}, 4, {30, 20, 10, 0}},
        {CMYK, 4, {0, 0, 0, 0, 200, 0, 50, 100}, 2, {105, 155, 0, 0}},
        {GRAY, 1, {0, 77, 255}, 3, {77, 77, 77, 0}},
    };
    for (const Case &c : cases) {
        FakeImage image(INDEXED, 8, 2, 1, {1, 0});
        image.baseKind = c.base;
        image.baseComponents = c.baseComponents;
        image.hasPalette = true;
        image.palette = c.lookup;
        auto [bitmap, code] = convert(image);
        ASSERT_NE(bitmap, nullptr) << int(c.base);
        EXPECT_EQ(bitmap->bitCount(), 8);
        EXPECT_EQ(bitmap->header.clrUsed, c.entries) << int(c.base);
        ASSERT_EQ(bitmap->colours.size(), c.entries);
        const RgbQuad &q = bitmap->colours[1];
        EXPECT_EQ(std::vector<int>({q.blue, q.green, q.red, q.reserved}),
                  std::vector<int>({c.second.blue, c.second.green, c.second.red, 0}))
            << int(c.base);
        // Pixels stay indices; only the table carries colour.
        EXPECT_EQ(rowBytes(*bitmap, 0, 2), (std::vector<uint8_t>{1, 0}));
    }
}

TEST(ImageToBitmapTest, IndexedTableStopsAt256Entries)
{
    FakeImage image(INDEXED, 8, 1, 1, {0});
    image.baseKind = GRAY;
    image.hasPalette = true;
    // 300 one-byte gray entries are more than an 8-bit index can address, so the table must be cut
    // at 256.
    image.palette.assign(300, 9);
    auto [bitmap, code] = convert(image);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->header.clrUsed, 256u);
    EXPECT_EQ(bitmap->colours.size(), 256u);
}

// Neither getPalette nor getPaletteString supplies colours here, so the table falls back to a gray
// ramp over the 16 values of 4 bits, from 0 to 255. The conversion still succeeds, and clrUsed is
// 0 rather than 16 as no lookup was read.
TEST(ImageToBitmapTest, IndexedWithoutLookupShowsIndicesAsGray)
{
    FakeImage image(INDEXED, 4, 1, 1, {0xf0});
    image.baseKind = RGB;
    auto [bitmap, code] = convert(image);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->header.clrUsed, 0u);
    ASSERT_EQ(bitmap->colours.size(), 16u);
    EXPECT_EQ(bitmap->colours[15].red, 255);
    EXPECT_EQ(bitmap->colours[0].red, 0);
}

TEST(ImageToBitmapTest, IndexedWithLookupStringUsesItsColours)
{
    FakeImage image(INDEXED, 8, 2, 1, {1, 0});
    image.baseKind = RGB;
    // hasPalette stays false, so these bytes are the sole source of colour: 6 bytes at 3 per RGB
    // entry make 2 entries.
    image.paletteString = {0x10, 0x20, 0x30, 0xff, 0x80, 0x00};
    auto [bitmap, code] = convert(image);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(bitmap->header.clrUsed, 2u);
    ASSERT_GE(bitmap->colours.size(), 2u);
    EXPECT_EQ(bitmap->colours[1].red, 0xff);
    EXPECT_EQ(bitmap->colours[1].green, 0x80);
    EXPECT_EQ(bitmap->colours[1].blue, 0x00);
    EXPECT_EQ(bitmap->colours[0].blue, 0x30);
    EXPECT_EQ(rowBytes(*bitmap, 0, 2), (std::vector<uint8_t>{1, 0}));
}

TEST(ImageToBitmapTest, Indexed4BitOddWidthReadsEachRowFromAByteBoundary)
{
    // 3 x 2 samples; each source row takes two bytes, the last nibble unused.
    FakeImage image(INDEXED, 4, 3, 2, {0x12, 0x3f, 0x45, 0x6f});
    image.baseKind = GRAY;
    image.hasPalette = true;
    image.palette.assign(16, 0);
    auto [bitmap, code] = convert(image);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->bitCount(), 4);
    EXPECT_EQ(bitmap->stride(), 4u);
    // The fourth nibble of the source, 0xf, lies past the width of 3 and must come out as 0: 0x3f
    // becomes 0x30. Were rows packed without a break, the second row would begin with that nibble
    // instead of 0x45.
    EXPECT_EQ(rowBytes(*bitmap, 0, 4), (std::vector<uint8_t>{0x12, 0x30, 0, 0}));
    EXPECT_EQ(rowBytes(*bitmap, 1, 4), (std::vector<uint8_t>{0x45, 0x60, 0, 0}));
}

TEST(ImageToBitmapTest, OneBitGrayKeepsItsSamplesAndStencilMasksAreInverted)
{
    FakeImage gray(GRAY, 1, 3, 1, {0xa0});
    FakeImage mask(RGB, 1, 3, 1, {0xa0}); // a stencil mask painted in an RGB fill
    // The mask flag outranks the RGB colour space: the result is a 1-bit bitmap, not a 24-bit one.
    // 0xa0 is 1010 0000 and inverts to 0x5f, and the three padding bytes turn to 0xff with it.
    mask.mask = true;
    struct Case {
        FakeImage *image;
        std::vector<uint8_t> row;
    };
    // Gray: sample 0 is black (entry 0), 1 white. Mask: a set bit shows as
    // entry 0 (black); the whole row is inverted.
    for (const Case &c : {Case{&gray, {0xa0, 0, 0, 0}}, Case{&mask, {0x5f, 0xff, 0xff, 0xff}}}) {
        auto [bitmap, code] = convert(*c.image);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->bitCount(), 1);
        ASSERT_EQ(bitmap->colours.size(), 2u);
        EXPECT_EQ(bitmap->colours[0].red, 0);
        EXPECT_EQ(bitmap->colours[1].red, 255);
        EXPECT_EQ(rowBytes(*bitmap, 0, 4), c.row);
    }
}

// Samples narrower than 8 bits are stretched to the full range: a 2-bit value is multiplied by 85
// and a 4-bit one by 17, so 0x18 reads as 0, 1, 2 and gives 0, 85, 170. 16-bit samples keep their
// high byte. In the 1-bit RGB case, 0x8c splits into 100 and 011, a red pixel and a cyan one.
TEST(ImageToBitmapTest, PackedAndSixteenBitSamplesWidenToEightBitsPerComponent)
{
    struct Case {
        uint8_t kind;
        int32_t bits;
        int w;
        std::vector<unsigned char> data;
        int bitCount;
        std::vector<uint8_t> row; // first bytes of the top row
    };
    const Case cases[] = {
        {GRAY, 2, 3, {0x18}, 8, {0, 85, 170}},
        {GRAY, 4, 2, {0xf0}, 8, {255, 0}},
        {GRAY, 16, 2, {0x12, 0x34, 0xab, 0xcd}, 8, {0x12, 0xab}},
        {RGB, 1, 2, {0x8c}, 24, {0, 0, 255, 255, 255, 0}},
        {RGB, 4, 1, {0xf0, 0x80}, 24, {136, 0, 255}},
        {RGB, 16, 1, {0xff, 0, 0x80, 0, 0x10, 0}, 24, {0x10, 0x80, 0xff}},
        {CMYK, 4, 1, {0xf0, 0x00}, 24, {255, 255, 0}},
        {CMYK, 1, 2, {0x10}, 24, {0, 0, 0, 255, 255, 255}},
    };
    for (const Case &c : cases) {
        FakeImage image(c.kind, c.bits, c.w, 1, c.data);
        auto [bitmap, code] = convert(image);
        ASSERT_NE(bitmap, nullptr) << int(c.kind) << "/" << c.bits;
        EXPECT_EQ(code, 0);
        EXPECT_EQ(bitmap->bitCount(), c.bitCount) << int(c.kind) << "/" << c.bits;
        EXPECT_EQ(rowBytes(*bitmap, 0, c.row.size()), c.row) << int(c.kind) << "/" << c.bits;
    }

    // Every source row starts on a byte boundary.
    FakeImage twoRows(GRAY, 2, 3, 2, {0x18, 0xe4});
    // Three 2-bit samples fill only 6 bits, so the last 2 bits of 0x18 are skipped. The second row
    // starts at 0xe4, which reads as 3, 2, 1.
    auto [bitmap, code] = convert(twoRows);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(rowBytes(*bitmap, 1, 3), (std::vector<uint8_t>{255, 170, 85}));
}

// A decode pair maps the lowest sample to its first number and the highest to its second, before
// any colour conversion. With 0 to 0.5, sample 255 becomes 127.5 and rounds to 128. Inverted CMYK
// 255, 255, 255, 255 turns into no ink, so it shows white, while 255, 255, 255, 0 turns into pure
// black.
TEST(ImageToBitmapTest, DecodeArraysMapEverySampleKind)
{
    struct Case {
        const char *what;
        uint8_t kind;
        int32_t bits;
        int w;
        std::vector<unsigned char> data;
        std::vector<double> decode;
        int bitCount;
        std::vector<uint8_t> row; // first bytes of the top row
    };
    const Case cases[] = {
        {"gray 8 inverted", GRAY, 8, 3, {0, 255, 100}, {1, 0}, 8, {255, 0, 155}},
        {"gray 8 half range", GRAY, 8, 2, {255, 0}, {0, 0.5}, 8, {128, 0}},
        {"gray 1 inverted stays 1-bit", GRAY, 1, 3, {0xa0}, {1, 0}, 1, {0x5f}},
        {"gray 2 inverted", GRAY, 2, 4, {0x1b}, {1, 0}, 8, {255, 170, 85, 0}},
        {"gray 16 inverted", GRAY, 16, 2, {0, 0, 0xff, 0xff}, {1, 0}, 8, {255, 0}},
        {"rgb 8 inverted", RGB, 8, 1, {10, 20, 30}, {1, 0, 1, 0, 1, 0}, 24, {225, 235, 245}},
        {"cmyk 8 inverted",
         CMYK,
         8,
         2,
         {255, 255, 255, 255, 255, 255, 255, 0},
         {1, 0, 1, 0, 1, 0, 1, 0},
         24,
         {255, 255, 255, 0, 0, 0}},
        {"default decode unchanged", RGB, 8, 1, {10, 20, 30}, {0, 1, 0, 1, 0, 1}, 24, {30, 20, 10}},
    };
    for (const Case &c : cases) {
        FakeImage image(c.kind, c.bits, c.w, 1, c.data);
        image.decode = c.decode;
        auto [bitmap, code] = convert(image);
        ASSERT_NE(bitmap, nullptr) << c.what;
        EXPECT_EQ(bitmap->bitCount(), c.bitCount) << c.what;
        EXPECT_EQ(rowBytes(*bitmap, 0, c.row.size()), c.row) << c.what;
    }

    // A stencil mask shows its stored bits, the set bit black, whichever
    // polarity its /Decode gives them when it paints.
    FakeImage stencil(GRAY, 1, 3, 1, {0xa0});
    // The same image is converted without and then with an inverting /Decode; both must give 0x5f.
    // For ordinary 1-bit gray that array does change the bits.
    stencil.mask = true;
    auto usual = convert(stencil);
    stencil.decode = {1, 0};
    auto inverted = convert(stencil);
    ASSERT_NE(usual.bitmap, nullptr);
    ASSERT_NE(inverted.bitmap, nullptr);
    EXPECT_EQ(rowBytes(*usual.bitmap, 0, 1), (std::vector<uint8_t>{0x5f}));
    EXPECT_EQ(rowBytes(*inverted.bitmap, 0, 1), (std::vector<uint8_t>{0x5f}));

    // Indexed: the decode maps each sample to the index whose colour it shows.
    FakeImage indexed(INDEXED, 2, 4, 1, {0x1b});
    indexed.baseKind = GRAY;
    indexed.hasPalette = true;
    indexed.palette = {10, 20, 30, 40};
    // With 2-bit samples the pair 3, 0 sends sample s to index 3 - s. The remapping is done in the
    // colour table, so entry 0 holds the palette's last gray, 40, and entry 3 its first, 10.
    indexed.decode = {3, 0};
    auto [table, code] = convert(indexed);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->colours.size(), 4u);
    EXPECT_EQ(table->colours[0].red, 40);
    EXPECT_EQ(table->colours[3].red, 10);
    EXPECT_EQ(rowBytes(*table, 0, 2), (std::vector<uint8_t>{0x01, 0x23})); // indices kept
}

TEST(ImageToBitmapTest, SamplesDescribedByTheirCodecOverrideTheDictionary)
{
    // JPEG 2000 data without /ColorSpace or /BitsPerComponent, 2 x 1 RGB
    // followed by alpha, of another size than /Width and /Height say.
    FakeImage image(NONE, 0, 5, 5, {10, 20, 30, 0, 40, 50, 60, 255});
    image.smaskInData = 1;
    // Three components described by the codec stand in for the absent colour space; without such a
    // description, a NONE space is refused with -4. The 2 x 1 size below likewise replaces the
    // declared 5 x 5.
    image.info.components = 3;
    image.info.bitsPerComponent = 8;
    image.info.alphaFollows = true;
    image.info.width = 2;
    image.info.height = 1;
    auto [bitmap, code] = convert(image);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width(), 2);
    EXPECT_EQ(bitmap->height(), 1);
    EXPECT_EQ(rowBytes(*bitmap, 0, 6), (std::vector<uint8_t>{30, 20, 10, 60, 50, 40}));
    // The fourth byte of each pixel is split off into its own array, one byte per pixel, and must
    // not shift the colour bytes of the next pixel.
    EXPECT_EQ(bitmap->alpha, (std::vector<uint8_t>{0, 255}));

    // A JPEG holding gray samples under an RGB dictionary is read as gray.
    FakeImage gray(RGB, 8, 2, 1, {7, 9});
    // One component per sample leads to an 8-bit gray bitmap. Read as RGB, the two bytes would not
    // fill even one pixel.
    gray.info.components = 1;
    auto g = convert(gray);
    ASSERT_NE(g.bitmap, nullptr);
    EXPECT_EQ(g.bitmap->bitCount(), 8);
    EXPECT_EQ(rowBytes(*g.bitmap, 0, 2), (std::vector<uint8_t>{7, 9}));
}

// One component is handled as gray and four as CMYK, so 0, 0, 0, 255 is full black. Three is
// covered by the test of three-component spaces.
TEST(ImageToBitmapTest, IccBasedSamplesFollowTheProfileComponentCount)
{
    FakeImage gray(ICC, 8, 2, 1, {10, 20});
    gray.components = 1;
    auto g = convert(gray);
    ASSERT_NE(g.bitmap, nullptr);
    EXPECT_EQ(g.bitmap->bitCount(), 8);
    EXPECT_EQ(rowBytes(*g.bitmap, 0, 2), (std::vector<uint8_t>{10, 20}));

    FakeImage cmyk(ICC, 8, 1, 1, {0, 0, 0, 255});
    cmyk.components = 4;
    auto k = convert(cmyk);
    ASSERT_NE(k.bitmap, nullptr);
    EXPECT_EQ(k.bitmap->bitCount(), 24);
    EXPECT_EQ(rowBytes(*k.bitmap, 0, 3), (std::vector<uint8_t>{0, 0, 0}));

    // An Indexed base profile gives its count through the base components.
    FakeImage indexed(INDEXED, 8, 2, 1, {1, 0});
    indexed.baseKind = ICC;
    // One byte per entry makes the two lookup bytes two grays.
    indexed.baseComponents = 1;
    indexed.hasPalette = true;
    indexed.palette = {0, 200};
    auto i = convert(indexed);
    ASSERT_NE(i.bitmap, nullptr);
    ASSERT_EQ(i.bitmap->colours.size(), 2u);
    EXPECT_EQ(i.bitmap->colours[1].green, 200);
}

TEST(ImageToBitmapTest, IndexedOneAndTwoBitIndices)
{
    // 2 bits: 3 x 2 indices widened to nibbles, rows from byte boundaries.
    FakeImage two(INDEXED, 2, 3, 2, {0x18, 0xe4});
    two.baseKind = RGB;
    two.hasPalette = true;
    two.palette = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    auto t = convert(two);
    ASSERT_NE(t.bitmap, nullptr);
    EXPECT_EQ(t.bitmap->bitCount(), 4);
    EXPECT_EQ(t.bitmap->header.clrUsed, 4u);
    // The 2-bit indices 0, 1, 2 of 0x18 are written as nibbles, 0x01 0x20, since the bitmap has 4
    // bits per pixel. clrUsed stays at the 4 colours of the lookup, not the 16 a nibble could
    // address.
    EXPECT_EQ(rowBytes(*t.bitmap, 0, 2), (std::vector<uint8_t>{0x01, 0x20}));
    EXPECT_EQ(rowBytes(*t.bitmap, 1, 2), (std::vector<uint8_t>{0x32, 0x10}));

    // 1 bit: the indices are copied; a long lookup table keeps two entries.
    FakeImage one(INDEXED, 1, 3, 1, {0xa0});
    one.baseKind = RGB;
    one.hasPalette = true;
    one.palette.assign(30, 7);
    // Byte 3 is the red of entry 1. The 30 bytes would make 10 RGB entries, but a 1-bit index
    // reaches only two.
    one.palette[3] = 250;
    auto o = convert(one);
    ASSERT_NE(o.bitmap, nullptr);
    EXPECT_EQ(o.bitmap->bitCount(), 1);
    EXPECT_EQ(o.bitmap->header.clrUsed, 2u);
    ASSERT_EQ(o.bitmap->colours.size(), 2u);
    EXPECT_EQ(o.bitmap->colours[1].red, 250);
    EXPECT_EQ(rowBytes(*o.bitmap, 0, 1), (std::vector<uint8_t>{0xa0}));
}

// A refusal shows in both outputs: a null bitmap and -4. Besides the colour families, the list
// holds an Indexed space based on Indexed, depths of 3 and 12 bits, 16-bit indices and a depth of
// 0 with no codec description to replace it.
TEST(ImageToBitmapTest, UnsupportedSpacesAndDepthsGiveMinusFour)
{
    struct Case {
        uint8_t kind;
        int32_t bits;
        uint8_t base;
    };
    const Case cases[] = {
        // Separation and DeviceN need their tint transform, which family codes lack.
        {SEPARATION, 8, 0}, {DEVICEN, 8, 0}, {PATTERN, 8, 0},     {NONE, 8, 0},    {INDEXED, 8, INDEXED},
        {GRAY, 3, 0},       {RGB, 12, 0},    {INDEXED, 16, GRAY}, {CALGRAY, 0, 0},
    };
    for (const Case &c : cases) {
        FakeImage image(c.kind, c.bits, 2, 2, {0, 0, 0, 0, 0, 0, 0, 0});
        image.baseKind = c.base;
        auto [bitmap, code] = convert(image);
        EXPECT_EQ(bitmap, nullptr) << int(c.kind) << "/" << c.bits;
        EXPECT_EQ(code, -4) << int(c.kind) << "/" << c.bits;
    }
}

TEST(ImageToBitmapTest, AnEmptyGridGivesNullWithCodeZero)
{
    FakeImage empty(GRAY, 8, 0, 5, {1, 2, 3}); // no columns
    auto [bitmap, code] = convert(empty);
    EXPECT_EQ(bitmap, nullptr);
    // Code 0 comes with a null bitmap here, so a zero code alone does not prove that there is a
    // picture.
    EXPECT_EQ(code, 0);
}

TEST(ImageToBitmapTest, MissingDataLeavesTheSlotAlone)
{
    FakeImage none(GRAY, 8, 2, 2);
    none.hasData = false;
    auto missing = convert(none);
    EXPECT_EQ(missing.bitmap, nullptr);
    // The slot keeps its old value, so a caller that reads the code must set it beforehand.
    EXPECT_EQ(missing.code, 99);
}

// Three bytes cannot fill a 9 x 9 grid at any of these depths, yet the conversion succeeds with
// the full size. The zero is put in for the sample, not the output: CMYK with no ink is white, so
// its bytes are 255, while the other kinds give 0.
TEST(ImageToBitmapTest, ShortDataReadsMissingSamplesAsZero)
{
    struct Case {
        uint8_t kind;
        int32_t bits;
    };
    for (const Case c : {Case{GRAY, 8}, Case{RGB, 8}, Case{CMYK, 8}, Case{GRAY, 1}, Case{INDEXED, 8},
                         Case{INDEXED, 4}, Case{INDEXED, 2}, Case{RGB, 4}, Case{CMYK, 16}}) {
        FakeImage image(c.kind, c.bits, 9, 9, {7, 7, 7});
        image.baseKind = GRAY;
        auto [bitmap, code] = convert(image);
        ASSERT_NE(bitmap, nullptr) << int(c.kind) << "/" << c.bits;
        EXPECT_EQ(code, 0);
        // The bottom row lies far beyond the data.
        const uint8_t expected = c.kind == CMYK ? 255 : 0;
        EXPECT_EQ(bitmap->storedRow(0)[0], expected) << int(c.kind) << "/" << c.bits;
    }
}

TEST(ImageToBitmapTest, ScalingPicksNearestSamplesAndClampsAtTheEdge)
{
    FakeImage image(GRAY, 8, 2, 2, {1, 2, 3, 4});
    auto [bitmap, code] = convert(image, 2.0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width(), 4);
    EXPECT_EQ(bitmap->height(), 4);
    // x / 2 + 0.5 gives 0, 1, 1, 2 and the last index clamps to the grid's last
    // column; rows are counted the same way from the bottom.
    EXPECT_EQ(rowBytes(*bitmap, 0, 4), (std::vector<uint8_t>{1, 2, 2, 2}));
    // Counted from the bottom, only the lowest output row maps to the source's bottom row; the
    // three above it map to the top one. So rows 0 to 2 repeat 1, 2, 2, 2 and row 3 alone shows 3,
    // 4, 4, 4.
    EXPECT_EQ(rowBytes(*bitmap, 2, 4), (std::vector<uint8_t>{1, 2, 2, 2}));
    EXPECT_EQ(rowBytes(*bitmap, 3, 4), (std::vector<uint8_t>{3, 4, 4, 4}));

    FakeImage nibbles(INDEXED, 4, 3, 1, {0x12, 0x30});
    nibbles.baseKind = GRAY;
    auto scaled = convert(nibbles, 2.0);
    ASSERT_NE(scaled.bitmap, nullptr);
    // This row expects each nibble twice: 1, 1, 2, 2, 3, 3. The gray row above expects its first
    // sample only once.
    EXPECT_EQ(rowBytes(*scaled.bitmap, 0, 3), (std::vector<uint8_t>{0x11, 0x22, 0x33}));
}

TEST(ImageToBitmapTest, WholeRowsAtScaleOneGiveThePixelsOfThePerPixelReading)
{
    // At scale 1 whole rows are copied, reordered or widened at once. A scale
    // just below 1 keeps the bitmap's size and maps every pixel to the sample
    // of the same index, but reads pixel by pixel: both must give the same
    // bytes, padding included, at every width around the byte and pixel-group
    // boundaries of each row case.
    struct Case {
        uint8_t kind;
        int bits;
        // Zero marks the packed kinds, whose row length is worked out from the bits instead.
        size_t bytesPerPixel; // of samples, for 8 and 16 bits
        bool mask = false;
    };
    const Case cases[] = {{GRAY, 8, 1},    {RGB, 8, 3},       {CMYK, 8, 4},    {RGB, 16, 6},
                          {INDEXED, 8, 1}, {INDEXED, 4, 0},   {INDEXED, 2, 0}, {INDEXED, 1, 0},
                          {GRAY, 1, 0},    {GRAY, 1, 0, true}};
    // The offset of 2 to the power -40 is far too small to change a width of 100 once rounded, but
    // makes the scale unequal to 1. The size assertions below confirm that both bitmaps keep the
    // same grid.
    const double nearlyOne = 1.0 - std::ldexp(1.0, -40);
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const Case &c : cases) {
        for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 21, 31, 33, 64, 100}) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + ", " + std::to_string(c.bits) + " bits, width " +
                         std::to_string(w) + (c.mask ? ", mask" : ""));
            // Packed rows round up to whole bytes: 3 samples of 4 bits are 12 bits, hence 2 bytes.
            // This local hides the rowBytes helper within the loop.
            const size_t rowBytes = c.bytesPerPixel != 0 ? c.bytesPerPixel * static_cast<size_t>(w)
                                                         : (static_cast<size_t>(w) * c.bits + 7) / 8;
            const int h = 3;
            std::vector<unsigned char> data(rowBytes * h);
            // Random bytes also fill the unused bits after the last sample of a packed row, so the
            // whole-row path must treat them just as the per-pixel path does.
            for (unsigned char &b : data)
                b = static_cast<unsigned char>(random());
            FakeImage image(c.kind, c.bits, w, h, data);
            image.mask = c.mask;
            if (c.kind == INDEXED) {
                image.baseKind = RGB;
                image.hasPalette = true;
                // 3 << bits is three RGB bytes for each possible index, 48 for 4 bits. The entries
                // are all alike because only pixels are compared here.
                image.palette.assign(3u << c.bits, 9);
            }
            auto whole = convert(image);
            auto perPixel = convert(image, nearlyOne);
            ASSERT_NE(whole.bitmap, nullptr);
            ASSERT_NE(perPixel.bitmap, nullptr);
            ASSERT_EQ(whole.bitmap->width(), w);
            ASSERT_EQ(perPixel.bitmap->width(), w);
            ASSERT_EQ(perPixel.bitmap->height(), h);
            EXPECT_EQ(whole.bitmap->pixels, perPixel.bitmap->pixels);
        }
    }
}

// The grid is weighed against the bytes at hand. A small grid with missing samples is filled in,
// but 100000 x 100000 gray, 10 GB, backed by 3 bytes is turned down with -5.
TEST(ImageToBitmapTest, HugeDeclaredGridsAreRefusedWithoutAllocating)
{
    FakeImage huge(GRAY, 8, 100000, 100000, {1, 2, 3});
    auto refused = convert(huge);
    EXPECT_EQ(refused.bitmap, nullptr);
    EXPECT_EQ(refused.code, -5);

    FakeImage beyondInt(RGB, 8, 1, 1, {1, 2, 3});
    // The data matches its 1 x 1 grid here; it is the scaled size, 1e12 on each side, that does
    // not fit a 32-bit dimension.
    EXPECT_EQ(convert(beyondInt, 1e12).code, -5);

    // 5000 x 5000 gray is 25 MB: refused with a few bytes, made with all of them.
    FakeImage sparse(GRAY, 8, 5000, 5000, std::vector<unsigned char>(1000, 1));
    EXPECT_EQ(convert(sparse).code, -5);
    // This supplies 3125000 bytes, an eighth of the 25000000 samples, and that is enough for the
    // conversion to go ahead. The same image can be reused because getData copies the vector
    // afresh on each call.
    sparse.data.assign(5000 * 5000 / 8, 1);
    auto made = convert(sparse);
    ASSERT_NE(made.bitmap, nullptr);
    EXPECT_EQ(made.code, 0);
}

} // namespace
