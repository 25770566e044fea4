/*
 * Checks that findRotation takes the nearest usable /Rotate on the way from a page up through its
 * parents, and gives 0 when there is none. The page trees are built from the root down, because a
 * node names its parent by a number that add has to return first.
 */
#include "content/PageRotation.h"

#include "ContentFixtures.h"

#include <gtest/gtest.h>

namespace
{

TEST(PageRotationTest, InheritedThroughParents)
{
    FixtureFile doc;
    const int angle = doc.add("180");
    const int root = doc.add("<< /Type /Pages /Rotate 90 >>");
    const int middle = doc.add("<< /Type /Pages /Parent " + ref(root) + " >>");
    const int page = doc.add("<< /Type /Page /Parent " + ref(middle) + " >>");
    const int ownRotation = doc.add("<< /Type /Page /Parent " + ref(middle) + " /Rotate 270 >>");
    // A /Rotate given by reference is no number and the search goes on upward.
    const int byReference =
        doc.add("<< /Type /Page /Parent " + ref(middle) + " /Rotate " + ref(angle) + " >>");
    const int orphan = doc.add("<< /Type /Page >>");

    EXPECT_EQ(findRotation(&doc.file, doc.object(page)), 90.0);
    EXPECT_EQ(findRotation(&doc.file, doc.object(ownRotation)), 270.0);
    EXPECT_EQ(findRotation(&doc.file, doc.object(byReference)), 90.0);
    EXPECT_EQ(findRotation(&doc.file, doc.object(orphan)), 0.0);
}

TEST(PageRotationTest, ParentLoopEnds)
{
    FixtureFile doc;
    // The first object added gets number 1, so this page is its own parent.
    const int page = doc.add("<< /Type /Page /Parent 1 0 R >>");
    EXPECT_EQ(findRotation(&doc.file, doc.object(page)), 0.0);
}

} // namespace
