/*
 * Encodes small synthetic images with OpenJPEG in memory and checks what decodeJpx makes of them,
 * from raw samples up to bitmaps drawn from a PDF page. The usual path is makeImage for a layout
 * with repeatable random samples, encode for lossless JPEG 2000 bytes, decode for the call under
 * test, and expectedSample for the value a sample should come out as. Because the coding is
 * lossless, most results can be compared byte for byte; only the YCC conversion gets a tolerance.
 * The write, skip and seek callbacks share one pair of buffer and position, which stands in for an
 * output file.
 */
#include "filters/JpxDecoder.h"

#include "extract/ImageToBitmap.h"
#include "extract/pdfDocument.h"
#include "extract/pdfImage.h"
#include "extract/pdfPage.h"
#include "filters/FilterDecoder.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <openjpeg.h>

namespace
{

using Bytes = std::vector<unsigned char>;

// An aggregate, so the order of the fields matters: the tests write Component{4} for 4-bit samples
// and Component{8, true} for signed 8-bit ones. dx and dy are the subsampling steps, 2 meaning one
// sample for two pixels.
struct Component {
    uint32_t precision = 8;
    bool isSigned = false;
    uint32_t dx = 1, dy = 1;
    uint16_t alpha = 0; // 1: opacity (JP2 files write a channel definition for it)
};

// The field order is relied on by the braced initialisation in makeImage. Each samples entry must
// hold exactly the component's own width times height, rounded up after subsampling, since encode
// copies it whole into a plane of that size.
struct JpxImage {
    uint32_t width = 0, height = 0;
    std::vector<Component> components;
    // Only a JP2 file can carry the colour space and the alpha marks; a bare codestream has no
    // place for either, so there the decoder has to go by the number of components.
    OPJ_COLOR_SPACE space = OPJ_CLRSPC_UNSPECIFIED;
    bool jp2 = false;
    // samples[c][y * componentWidth + x]
    std::vector<std::vector<int32_t>> samples;
};

// Takes OpenJPEG's messages and drops them; failures show in the return values that encode
// collects.
void quiet(const char *, void *) {}

// Writes at the current position rather than at the end, because the encoder may seek back to fill
// in a length it did not know earlier. The buffer grows only when the write passes its end, so
// overwriting early bytes leaves the later ones in place.
OPJ_SIZE_T writeBytes(void *buffer, OPJ_SIZE_T count, void *user)
{
    auto *sink = static_cast<std::pair<Bytes, size_t> *>(user);
    Bytes &bytes = sink->first;
    if (sink->second + count > bytes.size())
        bytes.resize(sink->second + count);
    std::memcpy(bytes.data() + sink->second, buffer, count);
    sink->second += count;
    return count;
}

// Moving past the end fills the gap with zeros, so the buffer is never shorter than the position.
OPJ_OFF_T skipBytes(OPJ_OFF_T count, void *user)
{
    auto *sink = static_cast<std::pair<Bytes, size_t> *>(user);
    sink->second += static_cast<size_t>(count);
    if (sink->second > sink->first.size())
        sink->first.resize(sink->second);
    return count;
}

// The position is absolute. Seeking backwards keeps the bytes behind it, which lets the encoder
// patch a header and then return to the end.
OPJ_BOOL seekBytes(OPJ_OFF_T position, void *user)
{
    auto *sink = static_cast<std::pair<Bytes, size_t> *>(user);
    sink->second = static_cast<size_t>(position);
    if (sink->second > sink->first.size())
        sink->first.resize(sink->second);
    return OPJ_TRUE;
}

// Lossless JPEG 2000 data of the image, through OpenJPEG's encoder.
Bytes encode(const JpxImage &layout, bool mct = false)
{
    std::vector<opj_image_cmptparm_t> parameters(layout.components.size());
    for (size_t i = 0; i < layout.components.size(); ++i) {
        opj_image_cmptparm_t &p = parameters[i];
        std::memset(&p, 0, sizeof p);
        p.dx = layout.components[i].dx, p.dy = layout.components[i].dy;
        // Rounds up, so a partly covered column or row still gets a sample: width 9 with dx 2
        // gives 5.
        p.w = (layout.width + p.dx - 1) / p.dx, p.h = (layout.height + p.dy - 1) / p.dy;
        p.prec = layout.components[i].precision;
        p.sgnd = layout.components[i].isSigned ? 1 : 0;
    }
    opj_image_t *image =
        opj_image_create(static_cast<OPJ_UINT32>(parameters.size()), parameters.data(), layout.space);
    // opj_image_create sizes the component planes but leaves the image's extent on the reference
    // grid to the caller, and the encoder works from that extent.
    image->x0 = 0, image->y0 = 0, image->x1 = layout.width, image->y1 = layout.height;
    for (size_t i = 0; i < layout.components.size(); ++i) {
        image->comps[i].alpha = layout.components[i].alpha;
        std::copy(layout.samples[i].begin(), layout.samples[i].end(), image->comps[i].data);
    }
    opj_cparameters_t options;
    opj_set_default_encoder_parameters(&options);
    // One layer at rate 0 means no bytes are discarded, which the exact comparisons depend on. Two
    // resolutions are a single wavelet level, small enough for the 2 x 2 images used below.
    options.tcp_numlayers = 1;
    options.tcp_rates[0] = 0;
    options.cp_disto_alloc = 1;
    options.numresolution = 2;
    // The multiple component transform mixes the first three components, so it needs them to be of
    // equal size; the decoder must undo it to give back the same samples.
    options.tcp_mct = mct ? 1 : 0;
    opj_codec_t *codec = opj_create_compress(layout.jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_set_error_handler(codec, quiet, nullptr);
    opj_set_warning_handler(codec, quiet, nullptr);
    opj_set_info_handler(codec, quiet, nullptr);
    std::pair<Bytes, size_t> sink;
    opj_stream_t *stream = opj_stream_create(1 << 16, OPJ_FALSE);
    // The null free function leaves the sink with this function: it is a local that outlives the
    // stream, which is destroyed before the sink is read.
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, writeBytes);
    opj_stream_set_skip_function(stream, skipBytes);
    opj_stream_set_seek_function(stream, seekBytes);
    // The steps must run in this order, and the first failure skips the rest. The result is
    // checked only after the three objects are released, so a failed encode does not leak them.
    const bool ok = opj_setup_encoder(codec, &options, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    EXPECT_TRUE(ok);
    sink.first.resize(sink.second);
    return sink.first;
}

// Pseudo-random samples of every component in its range.
JpxImage makeImage(uint32_t width, uint32_t height, std::vector<Component> components,
                   OPJ_COLOR_SPACE space = OPJ_CLRSPC_UNSPECIFIED, bool jp2 = false)
{
    // The argument is moved from here, so the loop below must go through image.components.
    JpxImage image{width, height, std::move(components), space, jp2, {}};
    // The seed depends on the size alone, so runs repeat and two images of equal size and
    // components get equal samples. The generator runs on from one component to the next, which
    // gives them different values and lets a swapped order show.
    std::mt19937 random(width * 31 + height);
    for (const Component &c : image.components) {
        const uint32_t w = (width + c.dx - 1) / c.dx, h = (height + c.dy - 1) / c.dy;
        std::vector<int32_t> values(size_t(w) * h);
        // For 8 bits the range is 256, giving 0 to 255 unsigned or -128 to 127 signed. The shift
        // is done in an int, so precision has to stay below 31.
        const int32_t range = 1 << c.precision;
        for (int32_t &v : values)
            v = static_cast<int32_t>(random() % static_cast<uint32_t>(range)) - (c.isSigned ? range / 2 : 0);
        image.samples.push_back(std::move(values));
    }
    return image;
}

struct Decoded {
    bool ok = false;
    DecodedBytes bytes;
};

// The default limit asks for the whole image; a smaller one is a count of output bytes, not of
// rows.
Decoded decode(const Bytes &data, size_t limit = SIZE_MAX)
{
    Decoded d;
    d.ok = decodeJpx(data.data(), data.size(), limit, d.bytes);
    return d;
}

// What the decoder should give for sample s of a full-grid component.
uint32_t expectedSample(const Component &c, int32_t s)
{
    // Signed samples are shifted to start at zero: at 8 bits, -128 becomes 0 and 127 becomes 255.
    // Other depths are then stretched to the full range of 8 or 16 bits, rounding down: 4-bit 5
    // gives 5 * 255 / 15 = 85, and 12-bit 2048 gives 32775. Depths of exactly 8 and 16 pass
    // unchanged.
    int64_t v = s + (c.isSigned ? int64_t(1) << (c.precision - 1) : 0);
    if (c.precision < 8)
        v = v * 255 / ((int64_t(1) << c.precision) - 1);
    else if (c.precision > 8 && c.precision < 16)
        v = v * 65535 / ((int64_t(1) << c.precision) - 1);
    return static_cast<uint32_t>(v);
}

TEST(JpxDecode, SamplesOfEveryLayout)
{
    const Component plain;
    Component alpha;
    alpha.alpha = 1;
    struct Case {
        const char *name;
        JpxImage image;
        bool mct;
        int colourComponents;
        bool alphaFollows;
    };
    // colourComponents leaves the alpha out, so an RGBA image expects 3 with alphaFollows set,
    // though its output still has four samples a pixel.
    const Case cases[] = {
        {"gray codestream", makeImage(13, 9, {plain}), false, 1, false},
        {"RGB codestream with colour transform", makeImage(11, 7, {plain, plain, plain}), true, 3, false},
        {"RGB file", makeImage(9, 8, {plain, plain, plain}, OPJ_CLRSPC_SRGB, true), false, 3, false},
        {"CMYK codestream", makeImage(6, 5, {plain, plain, plain, plain}), false, 4, false},
        {"4-bit gray scaled to 8", makeImage(7, 7, {Component{4}}), false, 1, false},
        {"12-bit gray as 16", makeImage(5, 6, {Component{12}}), false, 1, false},
        {"signed samples shifted", makeImage(8, 3, {Component{8, true}}), false, 1, false},
        {"RGBA file: alpha last", makeImage(6, 4, {plain, plain, plain, alpha}, OPJ_CLRSPC_SRGB, true), false,
         3, true},
        // Without a channel definition: the component past the colour space.
        {"RGBA file, alpha unmarked", makeImage(6, 4, {plain, plain, plain, plain}, OPJ_CLRSPC_SRGB, true),
         false, 3, true},
        {"gray and alpha codestream", makeImage(5, 3, {plain, plain}), false, 1, true},
    };
    for (const Case &c : cases) {
        const Decoded d = decode(encode(c.image, c.mct));
        ASSERT_TRUE(d.ok) << c.name;
        const DecodeInfo &info = d.bytes.info;
        EXPECT_EQ(info.components, c.colourComponents) << c.name;
        EXPECT_EQ(info.alphaFollows, c.alphaFollows) << c.name;
        EXPECT_EQ(info.width, c.image.width) << c.name;
        EXPECT_EQ(info.height, c.image.height) << c.name;
        // The first component decides for the whole image, which works because the components
        // within each case share one precision.
        const bool wide = c.image.components[0].precision > 8;
        EXPECT_EQ(info.bitsPerComponent, wide ? 16 : 8) << c.name;

        // Colour components in their order, then the alpha one.
        std::vector<size_t> order;
        for (size_t i = 0; i < c.image.components.size(); ++i) {
            if (c.image.components[i].alpha == 0)
                order.push_back(i);
        }
        for (size_t i = 0; i < c.image.components.size(); ++i) {
            if (c.image.components[i].alpha != 0)
                order.push_back(i);
        }
        const size_t pixels = size_t(c.image.width) * c.image.height;
        // For example, the 5 x 6 image of 12 bits takes 30 * 1 * 2 = 60 bytes, and the 6 x 4 RGBA
        // one takes 24 * 4 = 96, without padding between rows.
        ASSERT_EQ(d.bytes.length, pixels * order.size() * (wide ? 2 : 1)) << c.name;
        Bytes expected;
        for (size_t p = 0; p < pixels; ++p) {
            for (const size_t k : order) {
                const uint32_t v = expectedSample(c.image.components[k], c.image.samples[k][p]);
                // Wide samples are stored high byte first, as PDF has its 16-bit samples. Indexing
                // the planes by p holds only because no case here is subsampled.
                if (wide)
                    expected.push_back(static_cast<unsigned char>(v >> 8));
                expected.push_back(static_cast<unsigned char>(v));
            }
        }
        EXPECT_EQ(Bytes(d.bytes.data.get(), d.bytes.data.get() + d.bytes.length), expected) << c.name;
    }
}

TEST(JpxDecode, SubsampledYccBecomesRgb)
{
    // Flat colour in YCC with half-size chroma: every pixel is the same RGB.
    Component chroma;
    // The chroma planes are 4 x 3 for an 8 x 6 image. With each plane constant, the result does
    // not depend on how the decoder enlarges them.
    chroma.dx = chroma.dy = 2;
    JpxImage image = makeImage(8, 6, {Component{}, chroma, chroma}, OPJ_CLRSPC_SYCC, true);
    std::fill(image.samples[0].begin(), image.samples[0].end(), 120); // Y
    std::fill(image.samples[1].begin(), image.samples[1].end(), 90);  // Cb
    std::fill(image.samples[2].begin(), image.samples[2].end(), 200); // Cr
    const Decoded d = decode(encode(image));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.bytes.length, 8u * 6 * 3);
    EXPECT_EQ(d.bytes.info.components, 3);
    for (size_t p = 0; p < 48; ++p) {
        EXPECT_NEAR(d.bytes.data[3 * p], 221, 1); // 120 + 1.402 * 72
        // Green is 120 + 0.344 * 38 - 0.714 * 72, about 81.7, and blue is 120 - 1.772 * 38, about
        // 52.7; the tolerance of 1 allows either way of rounding.
        EXPECT_NEAR(d.bytes.data[3 * p + 1], 81, 1);
        EXPECT_NEAR(d.bytes.data[3 * p + 2], 53, 1);
    }
}

TEST(JpxDecode, DecodesOnlyTheRowsTheLimitNeeds)
{
    const JpxImage image = makeImage(20, 40, {Component{}, Component{}, Component{}});
    const Bytes data = encode(image);
    const Decoded whole = decode(data);
    ASSERT_TRUE(whole.ok);
    // Two full rows of 60 bytes and 10 bytes of the third, 130 in all, so the cut falls inside a
    // row and even inside a pixel. The length must be the limit itself, not rounded to whole rows.
    const size_t limit = 20 * 3 * 2 + 10;
    const Decoded part = decode(data, limit);
    ASSERT_TRUE(part.ok);
    ASSERT_EQ(part.bytes.length, limit);
    EXPECT_TRUE(part.bytes.truncated);
    EXPECT_EQ(std::memcmp(part.bytes.data.get(), whole.bytes.data.get(), limit), 0);
}

TEST(JpxDecode, RefusesDataItCannotDecodeOrThatIsTooLarge)
{
    const Bytes data = encode(makeImage(16, 16, {Component{}}));
    const std::vector<Bytes> cases = {
        {},
        {'n', 'o', 't', ' ', 'j', 'p', 'x'},
        {0xFF, 0x4F, 0xFF, 0x51},
        Bytes(data.begin(), data.begin() + 30), // cut inside the main header
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        DecodedBytes out;
        EXPECT_FALSE(decodeJpx(cases[i].data(), cases[i].size(), SIZE_MAX, out)) << i;
        EXPECT_EQ(out.data, nullptr);
    }
    DecodedBytes out;
    // The last argument caps the decoded size. 16 x 16 gray pixels need 256 bytes, so 255 is
    // refused and 256 is just enough.
    EXPECT_FALSE(decodeJpx(data.data(), data.size(), SIZE_MAX, out, 255));
    EXPECT_TRUE(decodeJpx(data.data(), data.size(), SIZE_MAX, out, 256));
    // The filter is reached by its name.
    EXPECT_TRUE(
        FilterDecoder::standard().apply("/JPXDecode", nullptr, data.data(), data.size(), SIZE_MAX, out));
    EXPECT_EQ(out.length, 256u);
}

TEST(JpxDecode, OpacityInTheDataIsTheSoftMaskUnderSMaskInData)
{
    // 2 x 2 pixels of four components, each row red at opacity 0x40 and
    // blue opaque.
    const Component plain;
    Component alpha;
    alpha.alpha = 1;
    // makeImage serves only for the layout here; its random samples are replaced plane by plane.
    // Read downwards, the first pixel is (200, 0, 0, 0x40) and the second (0, 0, 200, 0xff). Both
    // rows are alike, so the expectations hold whichever row comes first.
    auto image = [](std::vector<Component> components, OPJ_COLOR_SPACE space, bool jp2) {
        JpxImage layout = makeImage(2, 2, std::move(components), space, jp2);
        layout.samples = {{200, 0, 200, 0}, {0, 0, 0, 0}, {0, 200, 0, 200}, {0x40, 0xff, 0x40, 0xff}};
        return encode(layout);
    };
    const Bytes unmarked = image({plain, plain, plain, plain}, OPJ_CLRSPC_SRGB, true);
    const Bytes marked = image({plain, plain, plain, alpha}, OPJ_CLRSPC_SRGB, true);
    const Bytes bare = image({plain, plain, plain, plain}, OPJ_CLRSPC_UNSPECIFIED, false);
    struct Case {
        const char *what;
        const Bytes *data;
        std::string entries;
        std::vector<uint8_t> alpha; // empty: opaque
        std::vector<int> rgb;
        bool matte;
    };
    const std::vector<int> redBlue = {200, 0, 0, 0, 0, 200};
    // The same four planes are read in different ways, depending on the marks in the data and the
    // entries of the dictionary. Taken as CMYK, the first pixel has C 200 and K 64: red is 255 -
    // min(255, 264) = 0, green and blue are 255 - 64 = 191. The second has K 255 and is black.
    const Case cases[] = {
        {"fourth component unmarked", &unmarked, "/SMaskInData 1", {0x40, 0xff, 0x40, 0xff}, redBlue, false},
        {"alpha marked", &marked, "/SMaskInData 1", {0x40, 0xff, 0x40, 0xff}, redBlue, false},
        {"premultiplied", &marked, "/SMaskInData 2", {0x40, 0xff, 0x40, 0xff}, redBlue, true},
        {"bare codestream", &bare, "/SMaskInData 1", {0x40, 0xff, 0x40, 0xff}, redBlue, false},
        {"bare codestream, RGB dictionary",
         &bare,
         "/ColorSpace /DeviceRGB /SMaskInData 1",
         {0x40, 0xff, 0x40, 0xff},
         redBlue,
         false},
        // Without /SMaskInData the opacity is not the image's.
        {"opacity ignored", &marked, "", {}, redBlue, false},
        {"unmarked opacity ignored", &unmarked, "/SMaskInData 0", {}, redBlue, false},
        // Four components of a codestream that names no space are CMYK.
        {"bare CMYK", &bare, "", {}, {0, 191, 191, 0, 0, 0}, false},
    };
    for (const Case &c : cases) {
        PdfBuilder pdf;
        const int object =
            pdf.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /Filter /JPXDecode " + c.entries,
                          std::string(c.data->begin(), c.data->end()));
        pdf.addPage("q 20 0 0 10 0 0 cm /Im Do Q", "/XObject << /Im " + std::to_string(object) + " 0 R >>");
        // Declared before the document, so the document is destroyed first and the directory with
        // its file lasts as long as it is open.
        TempDir dir;
        pdf.writeTo(dir.file("jpx.pdf"));
        pdfDocument document;
        ASSERT_EQ(document.open(dir.file("jpx.pdf").c_str()), 0) << c.what;
        ASSERT_NE(document.getPage(0), nullptr);
        pdfImage *drawn = document.getPage(0)->getImage(0);
        ASSERT_NE(drawn, nullptr) << c.what;
        auto bitmap = imageToBitmap(*drawn, 1.0, nullptr);
        ASSERT_NE(bitmap, nullptr) << c.what;
        ASSERT_EQ(bitmap->bitCount(), 24) << c.what;
        const uint8_t *row = bitmap->row(0);
        // The bitmap stores blue, green, red, so the indexes are reversed within each pixel to
        // compare in RGB order. Opacity is kept apart from the 24-bit pixels.
        EXPECT_EQ((std::vector<int>{row[2], row[1], row[0], row[5], row[4], row[3]}), c.rgb) << c.what;
        EXPECT_EQ(bitmap->alpha, c.alpha) << c.what;
        // Only /SMaskInData 2, colours already multiplied by their opacity, expects a matte, and
        // it is black; the other cases expect none.
        const std::vector<uint8_t> matte = c.matte ? std::vector<uint8_t>{0, 0, 0} : std::vector<uint8_t>{};
        EXPECT_EQ(bitmap->matte, matte) << c.what;
    }
}

} // namespace
