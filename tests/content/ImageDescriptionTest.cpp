/*
 * Checks how describeImage turns an image stream, its resource name, a placement matrix and the
 * current fill colour into an xmlImage, and when sameImage treats two of them as equal. Most
 * streams are written as PDF text into a FixtureFile, which resolves their references and has to
 * outlive the descriptions, since these point back to the stream. The fill colour is passed in
 * every call but shows up in the result just for stencil masks.
 */
#include "content/ImageDescription.h"

#include "ContentFixtures.h"
#include "content/xmlColor.h"
#include "content/xmlImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// The fill colour for tests in which it should not matter, and the second colour in the mask test.
xmlColor grayOne()
{
    xmlColor gray;
    // The space has to be set first: setValues gets a bare pointer without a count, so the number
    // of components it reads depends on the space.
    gray.setSpace(COLORSPACE_DEVICEGRAY, 0);
    const double one = 1.0;
    gray.setValues(&one);
    return gray;
}

std::vector<std::string> filtersOf(const xmlImage &image)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < image.filters.count(); ++i)
        names.emplace_back(image.filters.at(i));
    return names;
}

TEST(ImageDescriptionTest, GeometryFromThePlacement)
{
    struct Case {
        const char *label;
        double ctm[6];
        double width, height, rotate, skew, hres, vres;
    };
    // For the matrix 100 0 50 100 the product of the two edges is 100 * 50 + 0 * 100 = 5000 and
    // the area is 100 * 100 = 10000, which gives a skew of about 26.6 degrees.
    const double sheared = std::atan2(5000.0, 10000.0) * 180.0 / M_PI;
    // Width is the length of the bottom edge and height is the area divided by it, so the sheared
    // image is 100 high although its side is about 112 long. Resolution is pixels * 72 / size: 400
    // pixels over 200 points give 144. The mirrored image has a negative area, which shows as a
    // skew of 180. With no area the width still gives 288, but the height of 0 leaves vres at 0.
    const Case cases[] = {
        {"upright", {200, 0, 0, 100, 50, 60}, 200, 100, 0, 0, 144, 144},
        {"quarter turn", {0, 100, -100, 0, 0, 0}, 100, 100, 90, 0, 288, 144},
        {"half turn", {-100, 0, 0, -100, 0, 0}, 100, 100, 0, 0, 288, 144},
        {"sheared", {100, 0, 50, 100, 0, 0}, 100, 100, 0, sheared, 288, 144},
        {"mirrored", {100, 0, 0, -100, 0, 0}, 100, 100, 0, 180, 288, 144},
        // A placement without a bottom edge has no size, resolution or turn
        // rather than NaNs, which would make it equal to any other image.
        {"no bottom edge", {0, 0, 0, 100, 5, 5}, 0, 0, 0, 0, 0, 0},
        {"no area", {100, 0, 0, 0, 0, 0}, 100, 0, 0, 0, 288, 0},
    };
    FixtureFile doc;
    PDFXStream *stream = doc.stream("<< /Subtype /Image /Width 400 /Height 200 >>", "");
    for (const Case &c : cases) {
        const auto image = describeImage(&doc.file, stream, "/Im1", c.ctm, grayOne());
        EXPECT_DOUBLE_EQ(image->x, c.ctm[4]) << c.label;
        EXPECT_DOUBLE_EQ(image->y, c.ctm[5]) << c.label;
        EXPECT_DOUBLE_EQ(image->width, c.width) << c.label;
        EXPECT_DOUBLE_EQ(image->height, c.height) << c.label;
        EXPECT_NEAR(image->rotate, c.rotate, 1e-9) << c.label;
        EXPECT_NEAR(image->skew, c.skew, 1e-9) << c.label;
        EXPECT_DOUBLE_EQ(image->hres, c.hres) << c.label;
        EXPECT_DOUBLE_EQ(image->vres, c.vres) << c.label;
        EXPECT_EQ(image->crop, c.height != 0 ? 1.0 : 0.0) << c.label;
        EXPECT_EQ(image->hscale, 1.0);
        EXPECT_EQ(image->vscale, 1.0);
    }
}

TEST(ImageDescriptionTest, ReadsTheImageDictionary)
{
    FixtureFile doc;
    const int bits = doc.add("8");
    const int filters = doc.add("[/ASCII85Decode /DCTDecode /ASCII85Decode 5 0 R 7]");
    const int opi13 = doc.add("<< /F (old.tif) >>");
    // Bit depth, filters and the OPI entry are indirect here, so a reader that skips resolving
    // references would miss them.
    const int image = doc.addStream("<< /Subtype /Image /Width 10 /Height 10 /BitsPerComponent " + ref(bits) +
                                        " /ColorSpace /DeviceRGB /Filter " + ref(filters) + " /OPI << /1.3 " +
                                        ref(opi13) + " >> >>",
                                    "");
    const double ctm[6] = {10, 0, 0, 10, 0, 0};
    const auto described = describeImage(&doc.file, doc.streamObject(image), "/Im#201", ctm, grayOne());
    // The leading slash is removed, but the # sequence stays as written.
    EXPECT_STREQ(described->name.get(), "Im#201");
    EXPECT_EQ(described->bitsPerComponent, 8);
    EXPECT_EQ(described->color.kind, COLORSPACE_DEVICERGB);
    EXPECT_EQ(described->color.componentCount, 3);
    EXPECT_FALSE(described->imageMask);
    // The repeated ASCII85Decode is listed once, and the array entries that yield no name are
    // dropped without spoiling the rest.
    EXPECT_EQ(filtersOf(*described), (std::vector<std::string>{"ASCII85Decode", "DCTDecode"}));
    EXPECT_STREQ(described->opi.get(), "old.tif");
    // The description holds the file's own stream object, not a copy. sameImage can therefore tell
    // two streams with equal entries apart.
    EXPECT_EQ(described->stream, doc.streamObject(image));
    EXPECT_EQ(described->flatness, -1.0);

    // OPI 2.0 wins over 1.3; a lone filter name; nothing else given.
    PDFXStream *plain =
        doc.stream("<< /Filter /FlateDecode /OPI << /1.3 << /F (a) >> /2.0 << /F (b) >> >> >>", "");
    const auto second = describeImage(&doc.file, plain, "/Im2", ctm, grayOne());
    EXPECT_EQ(filtersOf(*second), (std::vector<std::string>{"FlateDecode"}));
    EXPECT_STREQ(second->opi.get(), "b");
    EXPECT_EQ(second->bitsPerComponent, 0);
    EXPECT_EQ(second->color.kind, COLORSPACE_NONE);
    // Without a Width there are no pixels to divide by the size, so the resolution is 0.
    EXPECT_EQ(second->hres, 0.0);

    // A huge bit depth is clamped instead of overflowing.
    PDFXStream *huge = doc.stream("<< /BitsPerComponent 1e30 /Filter 12 /OPI (x) >>", "");
    // A number as Filter and a string as OPI have the wrong type. They are treated as absent and
    // don't make the whole description fail.
    const auto third = describeImage(&doc.file, huge, "/Im3", ctm, grayOne());
    EXPECT_EQ(third->bitsPerComponent, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(third->filters.count(), 0);
    EXPECT_EQ(third->opi, nullptr);
}

TEST(ImageDescriptionTest, StencilMaskTakesTheFillColor)
{
    FixtureFile doc;
    // The colour space on the mask is there to be ignored: a stencil has no colours of its own and
    // is painted with the fill colour.
    PDFXStream *mask = doc.stream("<< /Subtype /Image /ImageMask true /ColorSpace /DeviceCMYK >>", "");
    xmlColor red;
    red.setSpace(COLORSPACE_DEVICERGB, 0);
    const double components[3] = {1, 0, 0};
    red.setValues(components);
    const double ctm[6] = {1, 0, 0, 1, 0, 0};

    const auto painted = describeImage(&doc.file, mask, "/M", ctm, red);
    EXPECT_TRUE(painted->imageMask);
    EXPECT_TRUE(painted->color.equals(red));

    const auto unpainted = describeImage(&doc.file, mask, "/M", ctm, grayOne());
    EXPECT_TRUE(unpainted->color.equals(grayOne()));

    PDFXStream *notMask = doc.stream("<< /ImageMask false /ColorSpace /DeviceCMYK >>", "");
    // ImageMask false behaves like no entry at all, so the image keeps its own colour space and
    // the red fill is not used.
    const auto samples = describeImage(&doc.file, notMask, "/M", ctm, red);
    EXPECT_FALSE(samples->imageMask);
    EXPECT_EQ(samples->color.kind, COLORSPACE_DEVICECMYK);
}

TEST(ImageDescriptionTest, EqualityIgnoresPlaceButNotSize)
{
    FixtureFile doc;
    PDFXStream *stream = doc.stream("<< /Width 4 /Height 4 /Filter /FlateDecode >>", "");
    // here and there differ in the last two numbers, the position, which equality ignores. larger
    // doubles the size and so makes a different image, as does another resource name for the same
    // stream.
    const double here[6] = {100, 0, 0, 100, 0, 0};
    const double there[6] = {100, 0, 0, 100, 300, 400};
    const double larger[6] = {200, 0, 0, 200, 0, 0};
    const auto first = describeImage(&doc.file, stream, "/Im1", here, grayOne());
    EXPECT_TRUE(sameImage(*first, *describeImage(&doc.file, stream, "/Im1", there, grayOne())));
    EXPECT_FALSE(sameImage(*first, *describeImage(&doc.file, stream, "/Im1", larger, grayOne())));
    EXPECT_FALSE(sameImage(*first, *describeImage(&doc.file, stream, "/Im2", here, grayOne())));

    // Another stream with the same name, size, colour and filters (as the
    // resources of two forms may give) is another image.
    PDFXStream *twin = doc.stream("<< /Width 4 /Height 4 /Filter [/FlateDecode] >>", "");
    EXPECT_FALSE(sameImage(*first, *describeImage(&doc.file, twin, "/Im1", here, grayOne())));
    PDFXStream *unfiltered = doc.stream("<< /Width 4 /Height 4 >>", "");
    EXPECT_FALSE(sameImage(*first, *describeImage(&doc.file, unfiltered, "/Im1", here, grayOne())));

    // Numbers compare as "neither less nor greater".
    auto withNaN = describeImage(&doc.file, stream, "/Im1", here, grayOne());
    // The skew of first is 0. Both 0 < NaN and 0 > NaN are false, so the two count as equal, which
    // a test with == would deny.
    withNaN->skew = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(sameImage(*first, *withNaN));
}

} // namespace
