/*
 * Checks how colour spaces are parsed, selected and given values, by building PDF values in memory
 * and reading back the fields of an xmlColor. The tests pass through parseColorSpace or
 * selectColorSpace, which fill a colour and may hand back a tint function, and then through
 * setColorFromOperands and applyTintTransform, which need the space to be set first. Indirect
 * objects live in a per-test document that resolves the references; direct values passed to the
 * parser are held by a unique_ptr in the test.
 */
#include "content/ColorSpace.h"

#include "PdfValues.h"
#include "content/xmlColor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using pv::arr;
using pv::dict;
using pv::name;
using pv::num;
using pv::nums;
using pv::ref;

PDFXObject *tint4()
{
    // Maps t to (t, t/2, 0, 1).
    return dict({{"/FunctionType", num(2)},
                 {"/Domain", nums({0, 1})},
                 {"/C0", nums({0, 0, 0, 1})},
                 {"/C1", nums({1, 0.5, 0, 1})},
                 {"/N", num(1)}});
}

// Bundles both results of one parse. The tint is a borrowed pointer and stays usable only as long
// as the object it points into.
struct Parsed {
    xmlColor color;
    PDFXObject *tint = nullptr;
};

// Runs one parse from a fresh colour. Leaving out nameText means there is no family name to fall
// back on, so the value alone decides the result.
Parsed parse(PDFXFile *file, PDFXObject *value, const char *nameText = nullptr)
{
    Parsed result;
    // Any non-null address would do, since it is only compared. Without it, a parser that never
    // wrote the tint would still pass the nullptr checks.
    result.tint = reinterpret_cast<PDFXObject *>(&result); // must be cleared
    parseColorSpace(file, value, nameText, result.color, result.tint);
    return result;
}

TEST(ColorSpaceTest, ParsesFamilies)
{
    pv::Document doc;
    // Six bytes make two RGB entries, which fits the maximum index 1 used at the end of this test.
    // The Indexed case in the table declares 255 over the same bytes and is still expected to
    // parse.
    PDFXObject *lookupData = doc.set(1, pv::stream({}, std::string(6, '\x7f')));
    doc.set(2, pv::stream({{"/N", num(3)}, {"/Alternate", name("/DeviceRGB")}}, ""));
    doc.set(3, tint4());

    struct Case {
        const char *what;
        PDFXObject *value;
        const char *nameText;
        uint8_t kind;
        int32_t count;
        uint8_t alternateKind;
        int32_t alternateCount;
        const char *text;
    };
    // The cases also fix which input wins. A name value beats nameText, and a plain number falls
    // back to it, but an array whose first entry is not a name yields no space even when nameText
    // is valid. Six DeviceN colorants are reported as four components.
    const Case cases[] = {
        {"family name only", nullptr, "/DeviceRGB", COLORSPACE_DEVICERGB, 3, 0, 0, "DeviceRGB"},
        {"name value", name("/DeviceCMYK"), "/Ignored", COLORSPACE_DEVICECMYK, 4, 0, 0, "DeviceCMYK"},
        {"CalRGB array", arr({name("/CalRGB"), dict({})}), nullptr, COLORSPACE_CALRGB, 3, 0, 0, "CalRGB"},
        {"ICCBased by reference", arr({name("/ICCBased"), ref(2)}), nullptr, COLORSPACE_ICCBASED, 3,
         COLORSPACE_DEVICERGB, 3, "ICCBased,DeviceRGB"},
        {"ICCBased without N", arr({name("/ICCBased"), pv::stream({}, "")}), nullptr, COLORSPACE_NONE, 0, 0,
         0, "N/A"},
        {"ICCBased with negative N", arr({name("/ICCBased"), pv::stream({{"/N", num(-3)}}, "")}), nullptr,
         COLORSPACE_NONE, 0, 0, 0, "N/A"},
        {"ICCBased without stream", arr({name("/ICCBased")}), nullptr, COLORSPACE_NONE, 0, 0, 0, "N/A"},
        {"Indexed", arr({name("/Indexed"), name("/DeviceRGB"), num(255), ref(1)}), nullptr,
         COLORSPACE_INDEXED, 1, COLORSPACE_DEVICERGB, 3, "Indexed,DeviceRGB"},
        {"DeviceN", arr({name("/DeviceN"), arr({name("/C"), name("/M")}), name("/DeviceCMYK"), ref(3)}),
         nullptr, COLORSPACE_DEVICEN, 2, COLORSPACE_DEVICECMYK, 4, "DeviceN,DeviceCMYK"},
        {"DeviceN of six colorants",
         arr({name("/DeviceN"), arr({name("/A"), name("/B"), name("/C"), name("/D"), name("/E"), name("/F")}),
              name("/DeviceCMYK"), ref(3)}),
         nullptr, COLORSPACE_DEVICEN, 4, COLORSPACE_DEVICECMYK, 4, "DeviceN,DeviceCMYK"},
        {"DeviceN without names", arr({name("/DeviceN"), arr({}), name("/DeviceCMYK")}), nullptr,
         COLORSPACE_NONE, 0, 0, 0, "N/A"},
        {"Pattern array", arr({name("/Pattern"), name("/DeviceRGB")}), nullptr, COLORSPACE_PATTERN, 0, 0, 0,
         "Pattern"},
        {"unknown family", name("/Foo"), nullptr, COLORSPACE_NONE, 0, 0, 0, "N/A"},
        {"first entry not a name", arr({num(1), name("/DeviceRGB")}), "/DeviceRGB", COLORSPACE_NONE, 0, 0, 0,
         "N/A"},
        {"number value falls back to the name", num(3), "/DeviceGray", COLORSPACE_DEVICEGRAY, 1, 0, 0,
         "DeviceGray"},
    };
    for (const Case &c : cases) {
        // Takes over the case's value so it is freed after its checks; a null value is fine. Only
        // the current case is owned, so leaving the loop early would leak the values not yet
        // reached.
        std::unique_ptr<PDFXObject> owned(c.value);
        const Parsed p = parse(&doc, c.value, c.nameText);
        EXPECT_EQ(p.color.kind, c.kind) << c.what;
        EXPECT_EQ(p.color.componentCount, c.count) << c.what;
        EXPECT_EQ(p.color.alternateKind, c.alternateKind) << c.what;
        EXPECT_EQ(p.color.alternateComponentCount, c.alternateCount) << c.what;
        EXPECT_EQ(p.color.spaceText(), c.text) << c.what;
        // Holds for the DeviceN cases as well, although they carry function 3: only a Separation
        // hands its function back.
        EXPECT_EQ(p.tint, nullptr) << c.what;
    }

    std::unique_ptr<PDFXObject> indexed(arr({name("/Indexed"), name("/DeviceRGB"), num(1), ref(1)}));
    // Compares addresses: the lookup must be the stream object itself, not the reference to it
    // that stands in the array.
    EXPECT_EQ(parse(&doc, indexed.get()).color.lookup, lookupData);
}

TEST(ColorSpaceTest, SeparationReturnsItsTintTransform)
{
    pv::Document doc;
    PDFXObject *function = doc.set(3, tint4());
    PDFXObject *separation =
        doc.set(4, arr({name("/Separation"), name("/Spot"), name("/DeviceCMYK"), ref(3)}));

    const Parsed p = parse(&doc, separation);
    EXPECT_EQ(p.color.kind, COLORSPACE_SEPARATION);
    EXPECT_EQ(p.color.componentCount, 1);
    EXPECT_STREQ(p.color.separationName.get(), "Spot");
    EXPECT_EQ(p.color.alternateKind, COLORSPACE_DEVICECMYK);
    EXPECT_EQ(p.color.alternateComponentCount, 4);
    // The reference in the array must have been resolved, because the result is compared with the
    // address of object 3.
    EXPECT_EQ(p.tint, function);

    // An Indexed space whose base is a Separation passes its tint transform on.
    std::unique_ptr<PDFXObject> indexed(arr({name("/Indexed"), ref(4), num(3), pv::stream({}, "abcd")}));
    const Parsed q = parse(&doc, indexed.get());
    EXPECT_EQ(q.color.kind, COLORSPACE_INDEXED);
    EXPECT_EQ(q.color.alternateKind, COLORSPACE_SEPARATION);
    EXPECT_EQ(q.tint, function);
    // Only the tint function travels up from the base. The spot name stays with the Separation and
    // is not copied to the Indexed colour.
    EXPECT_EQ(q.color.separationName, nullptr);

    // Setting the tint evaluates the function into the alternate values.
    xmlColor color = p.color;
    // One component takes one operand, counted from the end, so 0.5 becomes the tint and the "x"
    // before it is ignored.
    const char *operands[] = {"x", "0.5"};
    setColorFromOperands(color, operands, 2);
    applyTintTransform(&doc, p.tint, color);
    EXPECT_EQ(color.values[0], 0.5);
    // Stops the test here if the count is wrong, before the four alternate values are read.
    ASSERT_EQ(color.alternateComponentCount, 4);
    EXPECT_DOUBLE_EQ(color.alternateValues[0], 0.5);
    EXPECT_DOUBLE_EQ(color.alternateValues[1], 0.25);
    EXPECT_DOUBLE_EQ(color.alternateValues[2], 0);
    EXPECT_DOUBLE_EQ(color.alternateValues[3], 1);

    // A failing function leaves the alternate values as they were.
    std::unique_ptr<PDFXObject> broken(dict({{"/FunctionType", num(2)}}));
    // The dictionary has a type but no /Domain or /N, so there is nothing to evaluate. The 0.5
    // checked below is left from the successful call above.
    applyTintTransform(&doc, broken.get(), color);
    EXPECT_EQ(color.alternateComponentCount, 4);
    EXPECT_DOUBLE_EQ(color.alternateValues[0], 0.5);
}

TEST(ColorSpaceTest, SpacesThatContainThemselvesEnd)
{
    pv::Document doc;
    // An Indexed space whose base is itself, and two ICCBased profiles that
    // name each other as alternates.
    PDFXObject *selfIndexed = doc.set(1, arr({name("/Indexed"), ref(1), num(1), pv::stream({}, "ab")}));
    doc.set(2, pv::stream({{"/N", num(1)}, {"/Alternate", ref(3)}}, ""));
    doc.set(3, arr({name("/ICCBased"), pv::stream({{"/N", num(1)}, {"/Alternate", ref(4)}}, "")}));
    doc.set(4, arr({name("/ICCBased"), ref(2)}));
    for (PDFXObject *value : {selfIndexed, doc.getObject(4)}) {
        const Parsed p = parse(&doc, value);
        // The outer space keeps its kind even though its chain of bases or alternates never
        // reaches a plain space.
        EXPECT_NE(p.color.kind, COLORSPACE_NONE);
        EXPECT_EQ(p.tint, nullptr);
    }
}

TEST(ColorSpaceTest, SelectColorSpaceUsesResourcesThenFamilyNames)
{
    pv::Document doc;
    // /CS1 refers to object 9 before that object is set. This works because a reference holds just
    // a number, and it is looked up when the space is selected below.
    std::unique_ptr<PDFXDictionary> resources(
        dict({{"/CS0", arr({name("/ICCBased"), pv::stream({{"/N", num(4)}}, "")})}, {"/CS1", ref(9)}}));
    doc.set(9, name("/DeviceGray"));
    struct Case {
        const char *operand;
        uint8_t kind;
        const char *name;
    };
    // The operand's name is kept without its slash in every case, even for /Missing, where no
    // space is found.
    const Case cases[] = {{"/CS0", COLORSPACE_ICCBASED, "CS0"},
                          {"/CS1", COLORSPACE_DEVICEGRAY, "CS1"},
                          {"/DeviceRGB", COLORSPACE_DEVICERGB, "DeviceRGB"},
                          {"/Missing", COLORSPACE_NONE, "Missing"}};
    for (const Case &c : cases) {
        xmlColor color;
        PDFXObject *tint = nullptr;
        selectColorSpace(&doc, resources.get(), c.operand, color, tint);
        EXPECT_EQ(color.kind, c.kind) << c.operand;
        EXPECT_STREQ(color.name.get(), c.name) << c.operand;
    }
    xmlColor color;
    PDFXObject *tint = nullptr;
    // Without a resource dictionary a family name must still be recognised.
    selectColorSpace(&doc, nullptr, "/DeviceCMYK", color, tint);
    EXPECT_EQ(color.kind, COLORSPACE_DEVICECMYK);
}

TEST(ColorSpaceTest, ColorOperands)
{
    // rg after a named space: the name goes, the values are the last three.
    xmlColor color;
    // Sets a name first so that clearing it has something to remove; otherwise the null check
    // below would pass for a colour that never had one.
    color.setName("CS0");
    color.setName(nullptr);
    color.setSpace(COLORSPACE_DEVICERGB, 0);
    // Four operands for three components: the leading "9" is dropped and 1, 0, 0 are used.
    const char *rgb[] = {"9", "1", "0", "0"};
    setColorFromOperands(color, rgb, 4);
    EXPECT_EQ(color.name, nullptr);
    EXPECT_EQ(color.values[0], 1);
    EXPECT_EQ(color.values[1], 0);
    EXPECT_EQ(color.values[2], 0);

    // Fewer operands than components: the missing ones read as 0, non-numbers too.
    xmlColor cmyk;
    cmyk.setSpace(COLORSPACE_DEVICECMYK, 0);
    // Operands line up with the last components: "abc" lands in index 2 and reads as 0, ".25"
    // lands in index 3. Filling from the front would put 0.25 in index 1.
    const char *two[] = {"abc", ".25"};
    setColorFromOperands(cmyk, two, 2);
    EXPECT_EQ(cmyk.values[0], 0);
    EXPECT_EQ(cmyk.values[1], 0);
    EXPECT_EQ(cmyk.values[2], 0);
    EXPECT_EQ(cmyk.values[3], 0.25);

    // A Pattern space takes the pattern name and leaves the values.
    xmlColor pattern;
    PDFXObject *tint = nullptr;
    selectColorSpace(nullptr, nullptr, "/Pattern", pattern, tint);
    // A marker value: had the operand "0.9" been stored as a component, the last check would no
    // longer find 0.3.
    pattern.values[0] = 0.3;
    const char *patternOperands[] = {"0.9", "/P1"};
    setColorFromOperands(pattern, patternOperands, 2);
    EXPECT_STREQ(pattern.name.get(), "P1");
    EXPECT_EQ(pattern.values[0], 0.3);
}

} // namespace
