/*
 * Encodes a small image of four flat quadrants in several JPEG colour layouts, decodes it and
 * compares one sample at the centre of each quadrant with what was encoded. A JpegKind drives both
 * sides: makeJpeg builds the file from it, and the parameterised test derives the expected samples
 * from the same quadrant table. The remaining tests start from such a file and vary the colour
 * transform, the output limit or the bytes themselves. JPEG is lossy, so samples are compared with
 * a tolerance, whereas two decodes of the same file are compared exactly.
 */
#include "filters/JpegDecoder.h"

#include "filters/Filter.h"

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

// Quadrants are 16 x 16 pixels, whole 8 x 8 DCT blocks, so no block straddles two colours. The
// centres then stay close to the encoded values.
constexpr int side = 32;

// How the test image is written.
struct JpegKind {
    const char *name;
    J_COLOR_SPACE input;  // components handed to the encoder
    J_COLOR_SPACE stored; // colour space inside the file
    bool progressive;
    bool adobeMarker;
    // Also flips the expected values in DecodesSamplesAndOrientation, because the decoder returns
    // the samples as stored.
    bool invertedInk; // four-component samples stored as 255 - ink
};

int componentsOf(J_COLOR_SPACE space)
{
    // Meant for the input space of a JpegKind, not the stored one: JCS_YCbCr would land in the
    // default and count as four.
    switch (space) {
    case JCS_GRAYSCALE:
        return 1;
    case JCS_RGB:
        return 3;
    default:
        return 4;
    }
}

// Four quadrants, each given as the encoder's samples: top-left, top-right,
// bottom-left, bottom-right. The decoder gives back the samples (the colour
// transform of the file undone, Adobe's inverted CMYK values as they are).
struct Quadrant {
    unsigned char samples[4];
    unsigned char unused[3];
};

std::vector<Quadrant> quadrantsFor(J_COLOR_SPACE input)
{
    // The order has to match the index qy * 2 + qx used by the readers. Samples not listed are
    // zero, and readers stop at componentsOf(input), so a gray quadrant uses its first sample
    // only.
    switch (input) {
    case JCS_GRAYSCALE:
        return {{{20}, {20}}, {{235}, {235}}, {{128}, {128}}, {{70}, {70}}};
    case JCS_RGB: // samples red, green, blue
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
            // For example x = 20, y = 5 gives 0 + 1, the top-right quadrant.
            const Quadrant &q = quadrants[(y >= side / 2 ? 2 : 0) + (x >= side / 2 ? 1 : 0)];
            for (int c = 0; c < components; ++c) {
                unsigned char v = q.samples[c];
                // Full cyan ink, 255, is then stored as 0 and paper as 255.
                if (kind.invertedInk)
                    v = static_cast<unsigned char>(255 - v);
                pixels[(static_cast<size_t>(y) * side + x) * components + c] = v;
            }
        }
    }

    JpegOptions options;
    options.inputColorSpace = kind.input;
    options.storedColorSpace = kind.stored;
    options.quality = 95;
    options.progressive = kind.progressive;
    options.adobeMarker = kind.adobeMarker ? 1 : 0;
    const std::string encoded = encodeJpeg(pixels.data(), side, side, components, options);
    std::vector<unsigned char> jpeg(encoded.begin(), encoded.end());
    return jpeg;
}

// Holds no state of its own; it only gives the test its JpegKind, from which the test builds its
// own file.
class DctDecodeTest : public testing::TestWithParam<JpegKind>
{
};

struct Decoded {
    bool ok = false;
    DecodedBytes bytes;
};

// A test that sets a limit has to pass the colour transform too, as it comes first;
// defaultColorTransform leaves that choice at its default.
Decoded decode(const std::vector<unsigned char> &jpeg, int colorTransform = defaultColorTransform,
               size_t limit = SIZE_MAX)
{
    Decoded d;
    d.ok = decodeJpeg(jpeg.data(), jpeg.size(), colorTransform, limit, d.bytes);
    return d;
}

// The sample of component c at the centre of quadrant (qy, qx).
int centreSample(const DecodedBytes &out, int qy, int qx, int c)
{
    // The centres are at 8 and 24. Component 2 of the bottom-left quadrant in an RGB image is at
    // (24 * 32 + 8) * 3 + 2 = 2330. This relies on 8-bit samples, rows without padding and an
    // output that reaches that far, since the index is not checked.
    const int components = out.info.components;
    const int centres[2] = {side / 4, 3 * side / 4};
    return out.data[(static_cast<size_t>(centres[qy]) * side + centres[qx]) * components + c];
}

TEST_P(DctDecodeTest, DecodesSamplesAndOrientation)
{
    const JpegKind &kind = GetParam();
    const std::vector<unsigned char> jpeg = makeJpeg(kind);
    const Decoded d = decode(jpeg);
    ASSERT_TRUE(d.ok);
    const int components = componentsOf(kind.input);
    EXPECT_EQ(d.bytes.info.components, components);
    EXPECT_EQ(d.bytes.info.bitsPerComponent, 8);
    EXPECT_EQ(d.bytes.info.width, static_cast<uint32_t>(side));
    EXPECT_EQ(d.bytes.info.height, static_cast<uint32_t>(side));
    // Checked with ASSERT because centreSample below indexes the data without a bounds check.
    ASSERT_EQ(d.bytes.length, static_cast<size_t>(side) * side * components);
    EXPECT_FALSE(d.bytes.truncated);

    // Image rows count from the top.
    const std::vector<Quadrant> quadrants = quadrantsFor(kind.input);
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            const Quadrant &q = quadrants[qy * 2 + qx];
            for (int c = 0; c < components; ++c) {
                // With inverted ink the cyan quadrant is expected as 0, 255, 255, 255.
                const int stored = kind.invertedInk ? 255 - q.samples[c] : q.samples[c];
                EXPECT_NEAR(centreSample(d.bytes, qy, qx, c), stored, 12)
                    << "quadrant " << qy << qx << " component " << c;
            }
        }
    }
}

// The lambda turns the name field into the test's suffix, so names must be unique and consist of
// letters and digits.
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

// The ordinary colour file, baseline and stored as YCbCr, from which the limit, damage and
// truncation tests start.
const JpegKind rgbKind{"Rgb", JCS_RGB, JCS_YCbCr, false, false, false};

// Offset of the frame header's height field (SOFn marker + 5).
size_t frameSizeOffset(const std::vector<unsigned char> &jpeg)
{
    // Starts after the two-byte start-of-image marker and looks for a baseline (C0) or progressive
    // (C2) frame header. Marker, segment length and precision take 2 + 2 + 1 bytes, so the height
    // is at i + 5 and the width at i + 7. A return of 0 means not found, as no header can start
    // there.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2))
            return i + 5;
    }
    return 0;
}

TEST(DctDecode, ColorTransformDecidesWithoutAnAdobeMarker)
{
    // RGB stored as it is, no Adobe marker: only /ColorTransform 0 reads it right.
    const std::vector<unsigned char> jpeg = makeJpeg({"RgbPlain", JCS_RGB, JCS_RGB, false, false, false});
    const Decoded plain = decode(jpeg, 0);
    ASSERT_TRUE(plain.ok);
    EXPECT_NEAR(centreSample(plain.bytes, 0, 0, 0), 230, 12);
    EXPECT_NEAR(centreSample(plain.bytes, 0, 0, 1), 20, 12);
    const Decoded transformed = decode(jpeg);
    ASSERT_TRUE(transformed.ok);
    // Taken as Y, Cb and Cr, the samples 230, 20, 20 give a green of about 230 + 0.344 * 108 +
    // 0.714 * 108 = 344, clamped to 255, far from the 20 that was encoded.
    EXPECT_GT(std::abs(centreSample(transformed.bytes, 0, 0, 1) - 20), 40);

    // Four components without a marker are CMYK unless /ColorTransform 1.
    const std::vector<unsigned char> cmyk = makeJpeg({"CmykPlain", JCS_CMYK, JCS_CMYK, false, false, false});
    const Decoded asStored = decode(cmyk);
    ASSERT_TRUE(asStored.ok);
    // The top-left quadrant is cyan: full ink in the first component and none in the fourth.
    EXPECT_NEAR(centreSample(asStored.bytes, 0, 0, 0), 255, 12);
    EXPECT_NEAR(centreSample(asStored.bytes, 0, 0, 3), 0, 12);
}

TEST(DctDecode, DecodesOnlyAsFarAsTheLimit)
{
    const std::vector<unsigned char> jpeg = makeJpeg(rgbKind);
    const Decoded whole = decode(jpeg);
    ASSERT_TRUE(whole.ok);
    // That is 32 * 3 * 5 + 7 = 487 bytes, so the output has to end in the middle of a row and of a
    // pixel.
    const size_t limit = side * 3 * 5 + 7; // five rows and a bit of the sixth
    const Decoded part = decode(jpeg, defaultColorTransform, limit);
    ASSERT_TRUE(part.ok);
    ASSERT_EQ(part.bytes.length, limit);
    EXPECT_TRUE(part.bytes.truncated);
    // Stopping early must not alter the rows already decoded, so the comparison is exact. The
    // length check above keeps it inside the partial buffer.
    EXPECT_EQ(std::memcmp(part.bytes.data.get(), whole.bytes.data.get(), limit), 0);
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
    // The width follows the two height bytes, hence at + 2; the offset holds for this copy too,
    // since both vectors come from the same file.
    zeroWidth[at + 2] = 0, zeroWidth[at + 3] = 0;
    const std::vector<std::vector<unsigned char>> cases = {
        {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'},
        {0xFF, 0xD8, 0xFF, 0xD9},
        std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + 40), // cut inside the header
        huge,
        zeroWidth,
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // These cases go through dctDecode, the filter entry, with null parameters. A failure has
        // to leave neither data nor length behind.
        DecodedBytes out;
        EXPECT_FALSE(dctDecode(nullptr, cases[i].data(), cases[i].size(), SIZE_MAX, out)) << i;
        EXPECT_EQ(out.data, nullptr);
        EXPECT_EQ(out.length, 0u);
    }
}

TEST(DctDecode, TruncatedScanDataStillGivesTheImage)
{
    const std::vector<unsigned char> jpeg = makeJpeg(rgbKind);
    size_t scan = 0;
    // Finds the first start-of-scan marker, FF DA; the loop ends once scan is no longer 0.
    for (size_t i = 2; i + 1 < jpeg.size() && scan == 0; ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scan = i;
    }
    ASSERT_NE(scan, 0u);
    // Cut in the second half of the scan data: the top rows are still there.
    const size_t cut = scan + (jpeg.size() - scan) * 3 / 4;
    const std::vector<unsigned char> truncated(jpeg.begin(), jpeg.begin() + static_cast<long>(cut));
    const Decoded d = decode(truncated);
    ASSERT_TRUE(d.ok);
    // Only the top-left centre, in row 8 of 32, is checked. Rows past the cut have no data of
    // their own, so nothing is promised about them.
    EXPECT_NEAR(centreSample(d.bytes, 0, 0, 0), 230, 12);
}

} // namespace
