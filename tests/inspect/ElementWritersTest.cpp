// The element writers on records made by hand: every variant of the colour
// element and the conditional attributes of text, image and art elements.
#include "inspect/ElementWriters.h"

#include "content/xmlArt.h"
#include "content/xmlImage.h"
#include "content/xmlText.h"
#include "inspect/InspectWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace
{

// Writer callback that joins the fragments in the std::string behind userData. Returning 0 lets
// the writer go on; another value stops it, as the last test shows.
int append(const char *fragment, void *userData)
{
    *static_cast<std::string *>(userData) += fragment;
    return 0;
}

// Runs one element writer into a string. Record is deduced from both arguments, so the function
// and the record must agree on the type. Joining the fragments keeps the expectations independent
// of where the writer splits its output.
template <typename Record>
std::string written(void (*writeElement)(InspectWriter &, const Record &), const Record &record)
{
    std::string text;
    InspectWriter writer(append, &text);
    writeElement(writer, record);
    return text;
}

// Builds a colour with as many components as values holds. setSpace must come before setValues,
// which receives a bare pointer and no count. The alternate values carry their own count, so an
// alternate kind can be given with an empty list.
xmlColor makeColor(uint8_t kind, std::initializer_list<double> values,
                   uint8_t alternateKind = COLORSPACE_NONE,
                   std::initializer_list<double> alternateValues = {})
{
    xmlColor color;
    color.setSpace(kind, static_cast<int32_t>(values.size()));
    color.setValues(values.begin());
    color.alternateKind = alternateKind;
    color.setAlternateValues(alternateValues.begin(), static_cast<int32_t>(alternateValues.size()));
    return color;
}

TEST(ElementWriters, ColorElementForEachKindOfSpace)
{
    xmlColor spot = makeColor(COLORSPACE_SEPARATION, {0.25}, COLORSPACE_DEVICECMYK, {0, 0.2, 0.25, 0});
    spot.setName("CS0");
    spot.setSeparationName("Orange");
    xmlColor unnamedSpot = makeColor(COLORSPACE_SEPARATION, {1}, COLORSPACE_DEVICEGRAY, {0.5});
    xmlColor plainSpot = makeColor(COLORSPACE_SEPARATION, {0.5});
    plainSpot.setSeparationName("Gold");
    xmlColor quoted = makeColor(COLORSPACE_DEVICEGRAY, {0});
    quoted.setName("a\"b<c");
    xmlColor unknown = makeColor(COLORSPACE_DEVICEGRAY, {0.5});
    // Changed after makeColor, so the colour keeps its one component: the space becomes "N/A"
    // while the value 0.5 is still written.
    unknown.kind = 42;

    // Alternate values appear as "av" just for Separation; Indexed and DeviceN name the alternate
    // space but drop its values. A Separation colour with an alternate but no ink name keeps the
    // comma, "Separation,", while one without an alternate loses its ink name, so "Gold" is absent
    // from the expected text.
    const struct {
        const char *label;
        xmlColor color;
        const char *expected;
    } cases[] = {
        {"none", xmlColor(), ""},
        {"rgb", makeColor(COLORSPACE_DEVICERGB, {0.5, 1, 1e-05}),
         "<color name=\"\" space=\"DeviceRGB\" value=\"0.5,1,1e-05\"/>"},
        {"separation", spot,
         "<color name=\"CS0\" space=\"Separation,Orange\" value=\"0.25\" as=\"DeviceCMYK\" "
         "av=\"0,0.2,0.25,0\"/>"},
        {"separation without name", unnamedSpot,
         "<color name=\"\" space=\"Separation,\" value=\"1\" as=\"DeviceGray\" av=\"0.5\"/>"},
        {"separation without alternate", plainSpot, "<color name=\"\" space=\"Separation\" value=\"0.5\"/>"},
        {"indexed", makeColor(COLORSPACE_INDEXED, {3}, COLORSPACE_DEVICERGB, {1, 0, 0}),
         "<color name=\"\" space=\"Indexed,DeviceRGB\" value=\"3\"/>"},
        {"devicen", makeColor(COLORSPACE_DEVICEN, {0.1, 0.2}, COLORSPACE_DEVICECMYK, {0, 0, 0, 1}),
         "<color name=\"\" space=\"DeviceN,DeviceCMYK\" value=\"0.1,0.2\"/>"},
        {"pattern", makeColor(COLORSPACE_PATTERN, {}), "<color name=\"\" space=\"Pattern\" value=\"\"/>"},
        {"escaped name", quoted, "<color name=\"a&quot;b&lt;c\" space=\"DeviceGray\" value=\"0\"/>"},
        {"unknown kind", unknown, "<color name=\"\" space=\"N/A\" value=\"0.5\"/>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(written(writeColor, c.color), c.expected) << c.label;
}

TEST(ElementWriters, PaintElementsWrapTheirColour)
{
    const xmlFill fill(makeColor(COLORSPACE_DEVICECMYK, {0, 0, 0, 1}));
    EXPECT_EQ(written(writeFill, fill),
              "<fill><color name=\"\" space=\"DeviceCMYK\" value=\"0,0,0,1\"/></fill>");
    // A default colour writes nothing, yet the stroke keeps separate start and end tags instead of
    // closing itself.
    const xmlStroke stroke(0.25, xmlColor());
    EXPECT_EQ(written(writeStroke, stroke), "<stroke width=\"0.25\"></stroke>");

    const xmlArt strokeOnly(std::make_unique<xmlStroke>(2, makeColor(COLORSPACE_DEVICEGRAY, {0})), nullptr);
    EXPECT_EQ(written(writeArt, strokeOnly),
              "<art><stroke width=\"2\"><color name=\"\" space=\"DeviceGray\" value=\"0\"/></stroke></art>");
}

TEST(ElementWriters, TextWritesOnlyThePartsItHas)
{
    // The three null parts leave no trace in the element, whereas a font that exists but has a
    // null name and type writes both as empty attributes. An empty style drops its attribute
    // altogether.
    const xmlText bare(7.5, "Bold", nullptr, nullptr, nullptr);
    EXPECT_EQ(written(writeText, bare), "<text size=\"7.5\" style=\"Bold\"></text>");
    const xmlText unstyled(1e+06, "", std::make_unique<xmlFont>(nullptr, nullptr, true), nullptr, nullptr);
    EXPECT_EQ(written(writeText, unstyled),
              "<text size=\"1e+06\"><font name=\"\" type=\"\" embedded=\"TRUE\"/></text>");
}

TEST(ElementWriters, ImageConditionalAttributes)
{
    // Placement attributes of an image whose geometry was never set, shared by the three
    // expectations below. The scales start at 1 and the rest at 0.
    const std::string fixed =
        " loc=\"0,0\" width=\"0\" height=\"0\" hres=\"0\" vres=\"0\" hscale=\"1\" vscale=\"1\" "
        "skew=\"0\" rotate=\"0\" crop=\"0\"";
    // Without filters, OPI name or bit depth those attributes are left out, but colorspace and
    // flatness stay and read "N/A".
    xmlImage bare;
    EXPECT_EQ(written(writeImage, bare),
              "<image name=\"\"" + fixed + " colorspace=\"N/A\" flatness=\"N/A\"></image>");

    // Flatness 0 is a real value and must be written as "0", not as "N/A". The two filters are
    // joined in the order they were added. The ICC-based colour adds a cpn attribute, empty here,
    // and no colour element inside the image.
    xmlImage full;
    full.name = copyText("Im<1>");
    full.color = makeColor(COLORSPACE_ICCBASED, {0, 0, 0}, COLORSPACE_DEVICERGB, {});
    full.addFilter("FlateDecode");
    full.addFilter("DCTDecode");
    full.opi = copyText("a.tif");
    full.bitsPerComponent = 16;
    full.flatness = 0;
    EXPECT_EQ(written(writeImage, full), "<image name=\"Im&lt;1&gt;\"" + fixed +
                                             " colorspace=\"ICCBased,DeviceRGB\" cpn=\"\" "
                                             "filter=\"FlateDecode,DCTDecode\" opi=\"a.tif\" b=\"16\" "
                                             "flatness=\"0\"></image>");

    // A Separation image does get a colour element as its child, and has no cpn. NaN counts as no
    // flatness, giving the same "N/A" as an image that never set it.
    xmlImage spot;
    spot.color = makeColor(COLORSPACE_SEPARATION, {1});
    spot.flatness = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(written(writeImage, spot), "<image name=\"\"" + fixed +
                                             " colorspace=\"Separation\" flatness=\"N/A\"><color name=\"\" "
                                             "space=\"Separation\" value=\"1\"/></image>");
}

TEST(ElementWriters, NothingIsPassedOnAfterAStop)
{
    int calls = 0;
    // The callback returns 3 on its second call and 0 otherwise. The fill and its colour need more
    // fragments than that, so a count still at 2 shows that later writes are dropped, and result()
    // must hand back the 3 unchanged.
    InspectWriter writer(
        [](const char *, void *userData) { return ++*static_cast<int *>(userData) == 2 ? 3 : 0; }, &calls);
    const xmlFill fill(makeColor(COLORSPACE_DEVICEGRAY, {0}));
    writeFill(writer, fill);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(writer.result(), 3);
}

} // namespace
