/*
 * Checks that addImage refuses a null image and one that repeats the name and size of an earlier
 * entry, wherever it is drawn, and keeps the others in the order they came. One stream is
 * described under varying names and matrices.
 */
#include "content/xmlImageArray.h"

#include "ContentFixtures.h"
#include "content/ImageDescription.h"

#include <gtest/gtest.h>

namespace
{

TEST(xmlImageArrayTest, KeepsEachDistinctImageOnceInDrawingOrder)
{
    FixtureFile doc;
    PDFXStream *stream = doc.stream("<< /Width 4 /Height 4 >>", "");
    xmlColor none;
    const double small[6] = {100, 0, 0, 100, 0, 0};
    const double moved[6] = {100, 0, 0, 100, 50, 50};
    const double large[6] = {200, 0, 0, 200, 0, 0};

    xmlImageArray images;
    EXPECT_TRUE(addImage(images, describeImage(&doc.file, stream, "/A", small, none)));
    EXPECT_FALSE(addImage(images, describeImage(&doc.file, stream, "/A", moved, none)));
    EXPECT_TRUE(addImage(images, describeImage(&doc.file, stream, "/A", large, none)));
    EXPECT_TRUE(addImage(images, describeImage(&doc.file, stream, "/B", small, none)));
    EXPECT_FALSE(addImage(images, describeImage(&doc.file, stream, "/A", large, none)));
    EXPECT_FALSE(addImage(images, nullptr));

    ASSERT_EQ(images.count(), 3);
    // Entry 0 still has x 0, so the refused copy at 50, 50 did not replace it.
    EXPECT_EQ(images.at(0)->width, 100.0);
    EXPECT_EQ(images.at(0)->x, 0.0);
    EXPECT_EQ(images.at(1)->width, 200.0);
    EXPECT_STREQ(images.at(2)->name.get(), "B");
}

} // namespace
