/*
 * Checks how a list of paints is thinned out: addArt refuses repeats while the list is built, then
 * summariseArts finds the lowest and highest art of each group and keptArts merges the two into
 * one list. The helpers build arts from a few numbers and turn the kept pointers back into list
 * indexes, so that expectations stay readable.
 */
#include "content/ArtSummary.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// Only a bare pointer to the values is handed on, so their length is lost: pass as many as the
// colour space has components, one for gray and three for RGB.
std::unique_ptr<xmlFill> fill(uint8_t kind, std::vector<double> values, const char *name = nullptr)
{
    xmlColor color;
    color.setSpace(kind, 0);
    color.setValues(values.data());
    color.setName(name);
    return std::make_unique<xmlFill>(color);
}

// No colour values are set, so strokes made here differ only in width.
std::unique_ptr<xmlStroke> stroke(double width)
{
    xmlColor color;
    color.setSpace(COLORSPACE_DEVICEGRAY, 0);
    return std::make_unique<xmlStroke>(width, color);
}

// Either part may be null: an art can be fill only or stroke only.
std::unique_ptr<xmlArt> art(std::unique_ptr<xmlStroke> s, std::unique_ptr<xmlFill> f)
{
    return std::make_unique<xmlArt>(std::move(s), std::move(f));
}

// Indexes into all of the arts the summary keeps, in order.
std::vector<int> kept(const xmlArtArray &all)
{
    Array<xmlArt *> lows;
    Array<xmlArt *> highs;
    summariseArts(all, lows, highs);
    // The two lists run in parallel, one low and one high for each group, so their counts must
    // agree.
    EXPECT_EQ(lows.count(), highs.count());
    Array<xmlArt *> result;
    keptArts(lows, highs, result);
    std::vector<int> indexes;
    for (int32_t i = 0; i < result.count(); ++i) {
        for (int32_t j = 0; j < all.count(); ++j) {
            // Arts are matched by address, not by value: the summary points at the arts of the
            // list instead of copying them.
            if (all.at(j) == result.at(i))
                indexes.push_back(j);
        }
    }
    return indexes;
}

TEST(ArtSummaryTest, KeepsTheLowestAndHighestOfEachGroup)
{
    {
        xmlArtArray all;
        for (double g : {0.2, 0.8, 0.5})
            addArt(all, art(nullptr, fill(COLORSPACE_DEVICEGRAY, {g})));
        EXPECT_EQ(kept(all), (std::vector<int>{0, 1}));
    }
    {
        // A single art is kept once.
        xmlArtArray all;
        // With one member, the lowest and highest of the group are the same art, which must not be
        // listed twice.
        addArt(all, art(stroke(1), nullptr));
        EXPECT_EQ(kept(all), (std::vector<int>{0}));
    }
    {
        // Different families, strokes or fill names make separate groups.
        xmlArtArray all;
        // Each art differs from the one before in what defines a group: family, having a stroke,
        // stroke width, fill name. The last also needs its own value, 0.4, since addArt ignores
        // the name and would drop it as a repeat.
        addArt(all, art(nullptr, fill(COLORSPACE_DEVICERGB, {0.3, 0, 0})));
        addArt(all, art(nullptr, fill(COLORSPACE_DEVICEGRAY, {0.3})));
        addArt(all, art(stroke(1), fill(COLORSPACE_DEVICEGRAY, {0.3})));
        addArt(all, art(stroke(2), fill(COLORSPACE_DEVICEGRAY, {0.3})));
        addArt(all, art(stroke(2), fill(COLORSPACE_DEVICEGRAY, {0.4}, "CS0")));
        EXPECT_EQ(kept(all), (std::vector<int>{0, 1, 2, 3, 4}));
    }
    {
        // Ties keep the earlier art; RGB sums decide.
        xmlArtArray all;
        // The component sums are 1, 1, 0.2 and 3, so the arts at indexes 2 and 3 stay.
        addArt(all, art(nullptr, fill(COLORSPACE_DEVICERGB, {0.5, 0.5, 0})));
        addArt(all, art(nullptr, fill(COLORSPACE_DEVICERGB, {1, 0, 0})));
        addArt(all, art(nullptr, fill(COLORSPACE_DEVICERGB, {0, 0, 0.2})));
        addArt(all, art(nullptr, fill(COLORSPACE_DEVICERGB, {1, 1, 1})));
        EXPECT_EQ(kept(all), (std::vector<int>{2, 3}));
    }
}

TEST(ArtSummaryTest, AddArtDropsRepeats)
{
    xmlArtArray all;
    EXPECT_TRUE(addArt(all, art(stroke(1), fill(COLORSPACE_DEVICEGRAY, {0.5}))));
    // The same paint again, even under another colour space name.
    EXPECT_FALSE(addArt(all, art(stroke(1), fill(COLORSPACE_DEVICEGRAY, {0.5}, "CS1"))));
    EXPECT_TRUE(addArt(all, art(stroke(1), nullptr)));
    EXPECT_TRUE(addArt(all, art(nullptr, fill(COLORSPACE_DEVICEGRAY, {0.5}))));
    EXPECT_TRUE(addArt(all, art(stroke(1.5), fill(COLORSPACE_DEVICEGRAY, {0.5}))));
    EXPECT_EQ(all.count(), 4);
}

} // namespace
