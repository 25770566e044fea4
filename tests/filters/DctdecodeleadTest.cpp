/*
 * Encodes small four-color images as JPEG and checks what the decoder makes of them. One set of
 * quadrant colors supplies both the samples for the encoder and the pixels expected back, across
 * gray, RGB and CMYK input, baseline and progressive. Further tests cover dctDecode, which passes
 * its bitmap on through BitmapRegistry as a handle, so they also compare the count of live bitmaps
 * before and after. Damaged data is made by editing or cutting a valid image.
 */
#include "filters/Dctdecodelead.h"

#include "filters/BitmapRegistry.h"
#include "filters/DdbMarker.h"

#include "support/FixtureEncoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace
{

// Each quadrant is 16 x 16 pixels, so its edges fall on JPEG block edges, also where chroma is
// stored at half size.
constexpr int side = 32;

// How the test image is written.
struct JpegKind {
    const char *name;
    J_COLOR_SPACE input;  // components handed to the encoder
    J_COLOR_SPACE stored; // colour space inside the file
    bool progressive;
    bool adobeMarker;
    bool invertedInk; // four-component samples stored as 255 - ink
};

// Called with the encoder's input space, which is gray, RGB or CMYK in these tests; the default
// branch stands for CMYK.
int componentsOf(J_COLOR_SPACE space)
{
    switch (space) {
    case JCS_GRAYSCALE:
        return 1;
    case JCS_RGB:
        return 3;
    default:
        return 4;
    }
}

// Four quadrants, each given as the encoder's samples and as the expected
// blue-green-red (or gray) result: top-left, top-right, bottom-left, bottom-right.
struct Quadrant {
    // Gray fills one entry and RGB three; the rest stay zero and are not read.
    unsigned char samples[4];
    unsigned char expected[3];
};

// Used both to build the image and to check it, so a changed color stays in step on both sides.
// For CMYK the expected values are the light the ink leaves: full cyan removes red, giving blue
// 255, green 255, red 0.
std::vector<Quadrant> quadrantsFor(J_COLOR_SPACE input)
{
    switch (input) {
    case JCS_GRAYSCALE:
        return {{{20}, {20}}, {{235}, {235}}, {{128}, {128}}, {{70}, {70}}};
    case JCS_RGB: // samples red, green, blue; expected blue, green, red
        return {{{230, 20, 20}, {20, 20, 230}},
                {{20, 230, 20}, {20, 230, 20}},
                {{20, 20, 230}, {230, 20, 20}},
                {{240, 240, 240}, {240, 240, 240}}};
    default:                                      // samples as ink c, m, y, k
        return {{{255, 0, 0, 0}, {255, 255, 0}},  // cyan
                {{0, 255, 0, 0}, {255, 0, 255}},  // magenta
                {{0, 0, 0, 255}, {0, 0, 0}},      // black
                {{0, 0, 0, 0}, {255, 255, 255}}}; // paper
    }
}

std::vector<unsigned char> makeJpeg(const JpegKind &kind)
{
    const int components = componentsOf(kind.input);
    const std::vector<Quadrant> quadrants = quadrantsFor(kind.input);
    std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * components);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Bottom half adds 2 and right half adds 1, matching the order of the table: x 5, y 20
            // gives index 2, bottom-left.
            const Quadrant &q = quadrants[(y >= side / 2 ? 2 : 0) + (x >= side / 2 ? 1 : 0)];
            for (int c = 0; c < components; ++c) {
                // With inverted ink, cyan 255, 0, 0, 0 is stored as 0, 255, 255, 255. The expected
                // colors stay the same, so the decoder has to tell the two forms apart.
                unsigned char v = q.samples[c];
                if (kind.invertedInk)
                    v = static_cast<unsigned char>(255 - v);
                pixels[(static_cast<size_t>(y) * side + x) * components + c] = v;
            }
        }
    }

    JpegOptions options;
    options.inputColorSpace = kind.input;
    options.storedColorSpace = kind.stored;
    // High quality keeps the loss small enough for the tolerance of 12 in the checks.
    options.quality = 95;
    options.progressive = kind.progressive;
    options.adobeMarker = kind.adobeMarker ? 1 : 0;
    const std::string encoded = encodeJpeg(pixels.data(), side, side, components, options);
    std::vector<unsigned char> jpeg(encoded.begin(), encoded.end());
    return jpeg;
}

class DctDecodeTest : public testing::TestWithParam<JpegKind>
{
};

TEST_P(DctDecodeTest, DecodesColoursAndOrientation)
{
    const JpegKind &kind = GetParam();
    const std::vector<unsigned char> jpeg = makeJpeg(kind);
    std::unique_ptr<Bitmap> bitmap = decodeJpeg(jpeg.data(), jpeg.size());
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->width(), side);
    ASSERT_EQ(bitmap->height(), side);

    const bool gray = kind.input == JCS_GRAYSCALE;
    ASSERT_EQ(bitmap->bitCount(), gray ? 8 : 24);
    if (gray) {
        // Gray pixels are palette indexes, so entry 200 must be the gray level 200 for a sample to
        // show as itself.
        ASSERT_EQ(bitmap->colours.size(), 256u);
        EXPECT_EQ(bitmap->colours[200].red, 200);
        EXPECT_EQ(bitmap->colours[200].green, 200);
        EXPECT_EQ(bitmap->colours[200].blue, 200);
    }

    // Sample the centre of each quadrant; image rows count from the top.
    const std::vector<Quadrant> quadrants = quadrantsFor(kind.input);
    // Positions 8 and 24 lie well away from the quadrant edges, where compression can blur colors
    // into each other.
    const int centres[2] = {side / 4, 3 * side / 4};
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            const Quadrant &q = quadrants[qy * 2 + qx];
            // Gray takes one byte for a pixel, color three in the order blue, green, red.
            const uint8_t *pixel = bitmap->row(centres[qy]) + centres[qx] * (gray ? 1 : 3);
            for (int c = 0; c < (gray ? 1 : 3); ++c)
                EXPECT_NEAR(pixel[c], q.expected[c], 12) << "quadrant " << qy << qx << " byte " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DctDecodeTest,
    testing::Values(JpegKind{"GrayBaseline", JCS_GRAYSCALE, JCS_GRAYSCALE, false, false, false},
                    JpegKind{"GrayProgressive", JCS_GRAYSCALE, JCS_GRAYSCALE, true, false, false},
                    JpegKind{"YCbCrBaseline", JCS_RGB, JCS_YCbCr, false, false, false},
                    JpegKind{"YCbCrProgressive", JCS_RGB, JCS_YCbCr, true, false, false},
                    JpegKind{"StoredAsRgb", JCS_RGB, JCS_RGB, false, true, false},
                    // Plain ink values, no Adobe marker.
                    JpegKind{"CmykPlain", JCS_CMYK, JCS_CMYK, false, false, false},
                    // Adobe's way: the marker and inverted values.
                    JpegKind{"CmykAdobe", JCS_CMYK, JCS_CMYK, false, true, true},
                    JpegKind{"CmykAdobeProgressive", JCS_CMYK, JCS_CMYK, true, true, true},
                    JpegKind{"YcckAdobe", JCS_CMYK, JCS_YCCK, false, true, true}),
    [](const testing::TestParamInfo<JpegKind> &info) { return std::string(info.param.name); });

// A baseline color image shared by the tests below, which look at handover and damaged data rather
// than at color handling.
const JpegKind rgbKind{"Rgb", JCS_RGB, JCS_YCbCr, false, false, false};

// Offset of the frame header's height field (SOFn marker + 5).
size_t frameSizeOffset(const std::vector<unsigned char> &jpeg)
{
    // Starts after the two-byte start marker and looks for a baseline (C0) or progressive (C2)
    // frame. Marker, length and precision take 2 + 2 + 1 bytes, which puts the height at + 5 and
    // the width right after it. A result of 0 means not found, as a real offset is at least 7.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2))
            return i + 5;
    }
    return 0;
}

TEST(DctDecode, HandsOverARegisteredBitmap)
{
    const std::vector<unsigned char> jpeg = makeJpeg(rgbKind);
    const size_t before = BitmapRegistry::liveCount();
    FilterBuffer out;
    int32_t outLength = 0;
    ASSERT_TRUE(dctDecode(jpeg.data(), static_cast<int32_t>(jpeg.size()), out, outLength));
    // Here the length is a marker, not a byte count: it says that the buffer holds a bitmap
    // handle.
    EXPECT_EQ(outLength, DdbMarker);
    ASSERT_NE(out, nullptr);
    BitmapHandle handle = 0;
    // Copied out bytewise, since a byte buffer makes no promise of alignment for the handle type.
    std::memcpy(&handle, out.get(), sizeof handle);
    std::unique_ptr<Bitmap> bitmap = BitmapRegistry::take(handle);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width(), side);
    // take removes the bitmap from the registry and gives it to the caller, so the count is back
    // where it began.
    EXPECT_EQ(BitmapRegistry::liveCount(), before);
}

TEST(DctDecode, FailsOnDataItCannotLoad)
{
    const std::vector<unsigned char> jpeg = makeJpeg(rgbKind);
    std::vector<unsigned char> huge = jpeg;
    const size_t at = frameSizeOffset(huge);
    ASSERT_NE(at, 0u);
    // 20000 x 20000 pixels: refused before anything is allocated for it.
    huge[at] = 0x4E, huge[at + 1] = 0x20, huge[at + 2] = 0x4E, huge[at + 3] = 0x20;
    std::vector<unsigned char> zeroWidth = jpeg;
    zeroWidth[at + 2] = 0, zeroWidth[at + 3] = 0;
    // No JPEG at all, start and end markers with nothing between, a cut header, and two frame
    // sizes that cannot be loaded. Each must leave the output empty.
    const std::vector<std::vector<unsigned char>> cases = {
        {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'},
        {0xFF, 0xD8, 0xFF, 0xD9},
        std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + 40), // cut inside the header
        huge,
        zeroWidth,
    };
    const size_t before = BitmapRegistry::liveCount();
    for (size_t i = 0; i < cases.size(); ++i) {
        FilterBuffer out;
        int32_t outLength = 0;
        EXPECT_FALSE(dctDecode(cases[i].data(), static_cast<int32_t>(cases[i].size()), out, outLength)) << i;
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(outLength, 0);
    }
    FilterBuffer out;
    int32_t outLength = 0;
    // The bytes are a valid JPEG, but this length says the input is already a bitmap handle, so it
    // must be refused.
    EXPECT_FALSE(dctDecode(jpeg.data(), DdbMarker, out, outLength));
    // Covers all the failed calls above: none may leave a bitmap behind in the registry.
    EXPECT_EQ(BitmapRegistry::liveCount(), before);
}

TEST(DctDecode, TruncatedScanDataStillGivesTheImage)
{
    const std::vector<unsigned char> jpeg = makeJpeg(rgbKind);
    // Finds the first start-of-scan marker, FF DA; the loop ends as soon as scan is set.
    size_t scan = 0;
    for (size_t i = 2; i + 1 < jpeg.size() && scan == 0; ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scan = i;
    }
    ASSERT_NE(scan, 0u);
    // Cut in the second half of the scan data: the top rows are still there.
    const size_t cut = scan + (jpeg.size() - scan) * 3 / 4;
    const std::vector<unsigned char> truncated(jpeg.begin(), jpeg.begin() + static_cast<long>(cut));
    std::unique_ptr<Bitmap> bitmap = decodeJpeg(truncated.data(), truncated.size());
    ASSERT_NE(bitmap, nullptr);
    // Reads the red byte at pixel 8, 8: offset 3 * 8 + 2 = 26, expected 230 in the top-left
    // quadrant. A baseline scan stores its blocks from top to bottom, so this one lies before the
    // cut.
    EXPECT_NEAR(bitmap->row(side / 4)[3 * (side / 4) + 2], 230, 12);
}

} // namespace
