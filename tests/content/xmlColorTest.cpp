/*
 * Checks how a color takes on a color space, how spaces map to names and back, when two colors are
 * equal, and how many alternate values are kept. Each test builds its own colors, so no state
 * passes between them. Strokes and fills appear only to show that their equality follows the color
 * they hold.
 */
#include "content/xmlColor.h"

#include "content/xmlFill.h"
#include "content/xmlStroke.h"

#include <gtest/gtest.h>

namespace
{

TEST(xmlColorTest, SetSpaceUsesDefaultCounts)
{
    struct Case {
        uint8_t kind;
        int32_t count;
        uint8_t expectedKind;
        int32_t expectedCount;
    };
    // A count of 0 asks for the default of the space. ICCBased and DeviceN have none, so they end
    // as no space, like the unknown kind 42. An explicit count above four is cut: 7 becomes 4 for
    // DeviceN.
    const Case cases[] = {
        {COLORSPACE_DEVICEGRAY, 0, COLORSPACE_DEVICEGRAY, 1},
        {COLORSPACE_DEVICERGB, 0, COLORSPACE_DEVICERGB, 3},
        {COLORSPACE_DEVICECMYK, 0, COLORSPACE_DEVICECMYK, 4},
        {COLORSPACE_LAB, 0, COLORSPACE_LAB, 3},
        {COLORSPACE_INDEXED, 0, COLORSPACE_INDEXED, 1},
        {COLORSPACE_PATTERN, 0, COLORSPACE_PATTERN, 0},
        {COLORSPACE_ICCBASED, 0, COLORSPACE_NONE, 0},
        {COLORSPACE_DEVICEN, 0, COLORSPACE_NONE, 0},
        {COLORSPACE_ICCBASED, 3, COLORSPACE_ICCBASED, 3},
        {COLORSPACE_DEVICEN, 7, COLORSPACE_DEVICEN, 4},
        {42, 0, COLORSPACE_NONE, 0},
    };
    for (const Case &c : cases) {
        xmlColor color;
        // Set beforehand so that the last two checks prove setSpace clears the alternate space,
        // even when it refuses the kind.
        color.alternateKind = COLORSPACE_DEVICERGB;
        color.alternateComponentCount = 3;
        color.setSpace(c.kind, c.count);
        EXPECT_EQ(color.kind, c.expectedKind) << int(c.kind);
        EXPECT_EQ(color.componentCount, c.expectedCount) << int(c.kind);
        EXPECT_EQ(color.alternateKind, COLORSPACE_NONE);
        EXPECT_EQ(color.alternateComponentCount, 0);
    }
}

TEST(xmlColorTest, SpaceTextAndKindNames)
{
    xmlColor color;
    EXPECT_EQ(color.spaceText(), "N/A");
    color.setSpace(COLORSPACE_ICCBASED, 3);
    color.alternateKind = COLORSPACE_DEVICERGB;
    EXPECT_EQ(color.spaceText(), "ICCBased,DeviceRGB");
    EXPECT_STREQ(kindName(COLORSPACE_PATTERN), "Pattern");
    EXPECT_STREQ(kindName(12), "N/A");
    EXPECT_EQ(kindFromName("/DeviceCMYK"), COLORSPACE_DEVICECMYK);
    // The leading slash is part of the name.
    EXPECT_EQ(kindFromName("DeviceCMYK"), COLORSPACE_NONE);
    EXPECT_EQ(kindFromName(nullptr), COLORSPACE_NONE);
}

TEST(xmlColorTest, EqualityIgnoresNamesAndUnusedValues)
{
    xmlColor a;
    a.setSpace(COLORSPACE_DEVICERGB, 0);
    const double red[] = {1, 0, 0, 7};
    a.setValues(red);
    a.setName("CS1");
    xmlColor b(a);
    b.setName("Other");
    b.values[3] = 9; // beyond the three components
    EXPECT_TRUE(a.equals(b));
    // The copy is deep.
    EXPECT_STREQ(a.name.get(), "CS1");

    b.values[1] = 0.5;
    EXPECT_FALSE(a.equals(b));
    b = a;
    const double alternates[] = {0.1, 0.2};
    b.setAlternateValues(alternates, 2);
    EXPECT_FALSE(a.equals(b));

    xmlStroke thin(1.0, a);
    xmlStroke thick(2.0, a);
    // The assignment in the argument also drops the alternate values b got above, so both strokes
    // hold equal colors.
    EXPECT_TRUE(thin.equals(xmlStroke(1.0, b = a)));
    EXPECT_FALSE(thin.equals(thick));
    EXPECT_TRUE(xmlFill(a).equals(a));
}

TEST(xmlColorTest, AlternateValuesKeepAtMostFour)
{
    xmlColor color;
    const double six[] = {1, 2, 3, 4, 5, 6};
    color.setAlternateValues(six, 6);
    EXPECT_EQ(color.alternateComponentCount, 4);
    EXPECT_EQ(color.alternateValues[3], 4);
}

} // namespace
