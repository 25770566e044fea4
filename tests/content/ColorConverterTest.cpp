/*
 * Builds PDF colour space objects in memory, has ColorConverter::create() turn them into
 * converters, and compares the converted colours with known bytes. The pv helpers make the names,
 * arrays, dictionaries and streams, while a pv::Document holds the numbered objects that ref()
 * points to. Spaces that cannot be used must give a null converter. Input is in the units of the
 * space: fractions for device and CIE-based RGB or gray, L, a and b for Lab, a plain index for
 * Indexed. The last test compares a converter that has seen thousands of colours with newly
 * created ones.
 */
#include "content/ColorConverter.h"

#include "PdfValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using pv::arr;
using pv::dict;
using pv::name;
using pv::num;
using pv::nums;
using pv::ref;

// Converts one colour and returns as many values as the converter puts out: one for gray, three
// for RGB. The caller must pass at least inputCount() values, since only a bare pointer goes on to
// the converter. The results are widened to int so that they print as numbers and can be compared
// with a tolerance.
std::vector<int> convert(ColorConverter &converter, std::vector<double> values)
{
    uint8_t out[3] = {0, 0, 0};
    converter.convert(values.data(), out);
    return std::vector<int>(out, out + converter.outputCount());
}

TEST(ColorConverterTest, FamiliesCountsAndRanges)
{
    pv::Document doc;
    std::unique_ptr<PDFXObject> lab(arr({name("/Lab"), dict({{"/WhitePoint", nums({0.9505, 1, 1.089})},
                                                             {"/Range", nums({-50, 50, -20, 80})}})}));
    auto l = ColorConverter::create(&doc, lab.get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->family(), ColorConverter::Family::Lab);
    EXPECT_EQ(l->inputCount(), 3);
    EXPECT_EQ(l->outputCount(), 3);
    // /Range covers only a and b, as two pairs; L always runs from 0 to 100. Component 1 therefore
    // has -50 to 50 and component 2 has -20 to 80.
    EXPECT_DOUBLE_EQ(l->rangeHigh(0), 100);
    EXPECT_DOUBLE_EQ(l->rangeLow(1), -50);
    EXPECT_DOUBLE_EQ(l->rangeHigh(2), 80);
    EXPECT_EQ(convert(*l, {100, 0, 0}), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(convert(*l, {0, 0, 0}), (std::vector<int>{0, 0, 0}));

    // Abbreviated inline names read like their full names.
    std::unique_ptr<PDFXObject> g(name("/G"));
    auto gray = ColorConverter::create(&doc, g.get());
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(gray->outputCount(), 1);
    // Half of 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(convert(*gray, {0.5}), std::vector<int>{128});

    std::unique_ptr<PDFXObject> cmyk(name("/DeviceCMYK"));
    auto k = ColorConverter::create(&doc, cmyk.get());
    ASSERT_NE(k, nullptr);
    // Black is added to each ink and the sum stops at 1: red is 1 - min(1, 0.8 + 0.4) = 0, green
    // and blue are 1 - 0.4 = 0.6, which is 153.
    EXPECT_EQ(convert(*k, {0.8, 0, 0, 0.4}), (std::vector<int>{0, 153, 153}));

    // A pattern has no component values to convert and an unknown name has no rules, so create()
    // returns null for both.
    for (const char *unusable : {"/Pattern", "/Nonsense"}) {
        std::unique_ptr<PDFXObject> value(name(unusable));
        EXPECT_EQ(ColorConverter::create(&doc, value.get()), nullptr) << unusable;
    }
}

TEST(ColorConverterTest, CieSpacesBecomeSrgbFromTheirWhitePoint)
{
    // Colours as pdfimages shows them, from images of these spaces.
    const std::vector<double> d65 = {0.9505, 1, 1.089}, d50 = {0.9642, 1, 0.8249};
    // The matrix lists X, Y, Z for red, then green, then blue. The three must add up to the white
    // point: for X, 0.4497 + 0.3163 + 0.1845 = 0.9505.
    const std::vector<double> appleRgb = {0.4497, 0.2446, 0.0252, 0.3163, 0.672,
                                          0.1412, 0.1845, 0.0833, 0.9227};
    // The same primaries expressed for the D50 white, where X adds up to 0.9642. This is why the
    // D65 and D50 cases below expect equal colours.
    const std::vector<double> appleRgbD50 = {0.4755, 0.2551, 0.0184, 0.3397, 0.6726,
                                             0.1126, 0.1490, 0.0723, 0.6941};
    // One colour space with its sample colours: outputs[i] belongs to inputs[i], and tolerance is
    // the allowed difference per component in steps of 255.
    struct Case {
        const char *what;
        const char *family;
        std::vector<std::pair<std::string, std::vector<double>>> entries;
        std::vector<std::vector<double>> inputs;
        std::vector<std::vector<int>> outputs;
        int tolerance = 1;
    };
    // These are the bytes 136, 68, 204 and 17, 170, 85 as fractions, so a space that keeps its
    // samples gives the same bytes back.
    const std::vector<double> white = {1, 1, 1}, purple = {136 / 255.0, 68 / 255.0, 204 / 255.0},
                              green = {17 / 255.0, 170 / 255.0, 85 / 255.0};
    // The Lab case spreads the purple fractions over the ranges of its components: L is 53.3, a is
    // -100 + 0.267 * 200 = -46.7 and b is -100 + 0.8 * 200 = 60, which is a green.
    const Case cases[] = {
        {"gamma 1.8 Apple RGB, D65",
         "/CalRGB",
         {{"/WhitePoint", d65}, {"/Gamma", {1.8, 1.8, 1.8}}, {"/Matrix", appleRgb}},
         {white, purple, green},
         {{255, 255, 255}, {158, 92, 211}, {0, 182, 107}}},
        {"gamma 1.8 Apple RGB, D50",
         "/CalRGB",
         {{"/WhitePoint", d50}, {"/Gamma", {1.8, 1.8, 1.8}}, {"/Matrix", appleRgbD50}},
         {white, purple, green},
         {{255, 255, 255}, {158, 92, 211}, {0, 182, 107}}},
        {"gamma per component",
         "/CalRGB",
         {{"/WhitePoint", d65}, {"/Gamma", {1.0, 1.8, 2.6}}, {"/Matrix", appleRgb}},
         {purple, green},
         {{199, 93, 195}, {52, 182, 75}}},
        // Without /Matrix the components are X, Y and Z.
        {"no matrix",
         "/CalRGB",
         {{"/WhitePoint", d65}, {"/Gamma", {2.2, 2.2, 2.2}}},
         {white, purple, green},
         {{255, 249, 244}, {174, 0, 211}, {0, 227, 27}}},
        // Without /WhitePoint the white is X = Y = Z = 1.
        {"no white point",
         "/CalRGB",
         {{"/Gamma", {1.8, 1.8, 1.8}}, {"/Matrix", appleRgb}},
         {white, purple},
         {{231, 255, 255}, {149, 95, 219}}},
        // sRGB's gray of luminance A^1.8; pdfimages shows it a level or two
        // lighter under a D65 white, and exactly so without a white point.
        {"CalGray gamma 1.8",
         "/CalGray",
         {{"/WhitePoint", d65}},
         {{64 / 255.0}, {128 / 255.0}},
         {{82}, {148}},
         2},
        {"Lab, D50",
         "/Lab",
         {{"/WhitePoint", d50}},
         {{purple[0] * 100, -100 + purple[1] * 200, -100 + purple[2] * 200}},
         {{50, 146, 0}}},
        // Numbers written .41239 reach the converter as 41239: no colorimetry
        // to go by, the samples are kept.
        {"implausible matrix",
         "/CalRGB",
         {{"/WhitePoint", {95046, 1, 1.08906}},
          {"/Gamma", {2.2, 2.2, 2.2}},
          {"/Matrix", {41239, 21264, 1933}}},
         {purple},
         {{136, 68, 204}}},
    };
    pv::Document doc;
    for (const Case &c : cases) {
        PDFXDictionary *params = dict({});
        for (const auto &[key, numbers] : c.entries) {
            PDFXArray *values = nums({});
            for (const double n : numbers)
                values->add(num(n));
            params->add(pv::copy(key), values);
        }
        // CalGray takes /Gamma as a single number, while the table's entries all become arrays, so
        // it is added separately here.
        if (std::string(c.family) == "/CalGray")
            params->add(pv::copy("/Gamma"), num(1.8));
        std::unique_ptr<PDFXObject> space(arr({name(c.family), params}));
        auto converter = ColorConverter::create(&doc, space.get());
        ASSERT_NE(converter, nullptr) << c.what;
        for (size_t i = 0; i < c.inputs.size(); ++i) {
            const std::vector<int> got = convert(*converter, c.inputs[i]);
            // This has to stop the test on a mismatch, because the loop below uses the size of got
            // to index the expected values.
            ASSERT_EQ(got.size(), c.outputs[i].size()) << c.what;
            for (size_t j = 0; j < got.size(); ++j)
                EXPECT_NEAR(got[j], c.outputs[i][j], c.tolerance)
                    << c.what << " input " << i << " component " << j;
        }
    }
}

TEST(ColorConverterTest, TintTransformsReachTheirAlternate)
{
    pv::Document doc;
    // Maps t to CMYK (0, t, 0, 0).
    doc.set(5, dict({{"/FunctionType", num(2)},
                     {"/Domain", nums({0, 1})},
                     {"/C0", nums({0, 0, 0, 0})},
                     {"/C1", nums({0, 1, 0, 0})},
                     {"/N", num(1)}}));
    // A tint of 1 becomes CMYK (0, 1, 0, 0) through object 5, and the alternate space turns that
    // into the magenta 255, 0, 255.
    std::unique_ptr<PDFXObject> separation(
        arr({name("/Separation"), name("/Spot"), name("/DeviceCMYK"), ref(5)}));
    auto spot = ColorConverter::create(&doc, separation.get());
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->family(), ColorConverter::Family::Tint);
    for (int round = 0; round < 2; ++round) // the second time from the cache
        EXPECT_EQ(convert(*spot, {1}), (std::vector<int>{255, 0, 255}));

    // Six colorants: more than a colour value keeps, all given to the function.
    doc.set(6, pv::stream({{"/FunctionType", num(4)},
                           {"/Domain", nums({0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1})},
                           {"/Range", nums({0, 1})}},
                          "{ add add add add add 6 div }"));
    std::unique_ptr<PDFXObject> deviceN(
        arr({name("/DeviceN"), arr({name("/A"), name("/B"), name("/C"), name("/D"), name("/E"), name("/F")}),
             name("/DeviceGray"), ref(6)}));
    auto six = ColorConverter::create(&doc, deviceN.get());
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->inputCount(), 6);
    // Five additions sum the six inputs to 3, and 3 / 6 = 0.5 gives 128. A lost or repeated input
    // would change the sum or upset the stack.
    EXPECT_EQ(convert(*six, {1, 1, 1, 0, 0, 0}), std::vector<int>{128});

    // Without a transform or a usable alternate there is nothing to convert by.
    std::unique_ptr<PDFXObject> noTransform(arr({name("/Separation"), name("/Spot"), name("/DeviceGray")}));
    EXPECT_EQ(ColorConverter::create(&doc, noTransform.get()), nullptr);
}

TEST(ColorConverterTest, IndexedAndIccBasedSpaces)
{
    pv::Document doc;
    doc.set(7, pv::stream({{"/N", num(3)}}, "profile bytes"));
    // The highest index 1 means two entries of three bytes each. The length 6 is given explicitly
    // because the table contains zero bytes, at which a plain C string would end.
    std::unique_ptr<PDFXObject> indexed(arr({name("/Indexed"), arr({name("/ICCBased"), ref(7)}), num(1),
                                             pv::stream({}, std::string("\x0a\x14\x1e\xff\x00\x00", 6))}));
    auto table = ColorConverter::create(&doc, indexed.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->family(), ColorConverter::Family::Indexed);
    EXPECT_EQ(table->highestIndex(), 1);
    EXPECT_EQ(table->lookup().size(), 6u);
    ASSERT_NE(table->base(), nullptr);
    // The input is the index itself and not a fraction; entry 1 is the last three bytes of the
    // table, returned unchanged.
    EXPECT_EQ(convert(*table, {1}), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(convert(*table, {7}), (std::vector<int>{255, 0, 0})); // beyond hival: the last entry
    // The profile belongs to the base space, and the Indexed converter passes it on because its
    // RGB entries still refer to it.
    const std::vector<uint8_t> &profile = table->iccProfile();
    EXPECT_EQ(std::string(profile.begin(), profile.end()), "profile bytes");

    // A CMYK profile's samples are turned into RGB: the profile no longer applies.
    doc.set(8, pv::stream({{"/N", num(4)}}, "cmyk profile"));
    std::unique_ptr<PDFXObject> cmyk(arr({name("/ICCBased"), ref(8)}));
    auto k = ColorConverter::create(&doc, cmyk.get());
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->iccProfile().empty());

    // Spaces that name themselves end instead of recursing.
    doc.set(9, arr({name("/Indexed"), ref(9), num(1), pv::stream({}, "ab")}));
    // The base of object 9 is a reference to object 9, so following it would lead back to the same
    // array for ever; create() has to notice this and give up.
    EXPECT_EQ(ColorConverter::create(&doc, doc.getObject(9)), nullptr);
}

} // namespace

// Converters remember recent colours: more distinct colours than they keep,
// met again in another order, give what a fresh converter gives.
TEST(ColorConverterTest, RememberedCieColoursMatchFreshOnes)
{
    pv::Document doc;
    std::unique_ptr<PDFXObject> spaces[] = {
        std::unique_ptr<PDFXObject>(
            arr({name("/CalRGB"), dict({{"/WhitePoint", nums({0.9505, 1, 1.089})},
                                        {"/Gamma", nums({1.8, 2.2, 1.0})},
                                        {"/Matrix", nums({0.4497, 0.2446, 0.0252, 0.3163, 0.672, 0.1412,
                                                          0.1845, 0.0833, 0.9227})}})})),
        std::unique_ptr<PDFXObject>(arr(
            {name("/CalGray"), dict({{"/WhitePoint", nums({0.9642, 1, 0.8249})}, {"/Gamma", num(1.8)}})})),
        std::unique_ptr<PDFXObject>(arr({name("/Lab"), dict({{"/WhitePoint", nums({0.9642, 1, 0.8249})}})}))};
    for (const auto &space : spaces) {
        auto remembering = ColorConverter::create(&doc, space.get());
        ASSERT_NE(remembering, nullptr);
        // Lab needs its own scale: L from 0 to 100, a and b from -100 to 100, the range that
        // applies when /Range is absent.
        const bool lab = remembering->family() == ColorConverter::Family::Lab;
        std::vector<std::vector<double>> colours;
        // The first component repeats after 256 steps and the third after 97, so a triple would
        // recur only after 256 * 97 = 24832 steps. All 20000 triples are therefore different for
        // the spaces with three components.
        for (int i = 0; i < 20000; ++i) {
            const double a = (i * 37 % 256) / 255.0, b = (i * 101 % 256) / 255.0, c = (i % 97) / 96.0;
            colours.push_back(lab ? std::vector<double>{a * 100, b * 200 - 100, c * 200 - 100}
                                  : std::vector<double>{a, b, c});
        }
        // Zero and negative zero compare equal but differ in their bits, so a memory keyed by
        // either must still give the right colour for both.
        colours.push_back({-0.0, 0.0, -0.0});
        colours.push_back({0.0, -0.0, 0.0});
        std::vector<std::vector<int>> first;
        for (const auto &colour : colours)
            first.push_back(convert(*remembering, colour));
        // Going backwards meets the latest colours first and then ones that may have been
        // displaced. The index is tested before it is decremented, so the unsigned value does not
        // wrap inside the loop and element 0 is included.
        for (size_t i = colours.size(); i-- > 0;)
            ASSERT_EQ(convert(*remembering, colours[i]), first[i]) << i;
        // Both passes above used the same converter, so an error made the same way twice would go
        // unseen. Every 997th colour, 21 in all, is checked against a converter with nothing
        // remembered yet.
        for (size_t i = 0; i < colours.size(); i += 997) {
            auto fresh = ColorConverter::create(&doc, space.get());
            EXPECT_EQ(convert(*fresh, colours[i]), first[i]) << i;
        }
    }
}
