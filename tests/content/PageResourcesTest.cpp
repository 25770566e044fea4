#include "content/PageResources.h"

#include "ContentFixtures.h"

#include <gtest/gtest.h>

namespace
{

TEST(PageResourcesTest, NearestAncestorWithResourcesDictionary)
{
    FixtureFile doc;
    const int fonts = doc.add("<< /F1 << /Type /Font >> >>");
    const int resources =
        doc.add("<< /Font " + ref(fonts) + " /XObject << >> /ColorSpace /NotADictionary >>");
    const int root = doc.add("<< /Type /Pages /Resources " + ref(resources) + " >>");
    // The middle node's /Resources is no dictionary and is passed over.
    const int middle = doc.add("<< /Type /Pages /Parent " + ref(root) + " /Resources 12 >>");
    const int page = doc.add("<< /Type /Page /Parent " + ref(middle) + " >>");

    const PageResources found = findResources(&doc.file, doc.object(page));
    EXPECT_EQ(found.fonts, doc.object(fonts));
    ASSERT_NE(found.xobjects, nullptr);
    EXPECT_EQ(found.xobjects->entries.count(), 0);
    EXPECT_EQ(found.colorSpaces, nullptr);
}

TEST(PageResourcesTest, MissingOrLoopingChainsGiveNone)
{
    FixtureFile doc;
    // Two nodes that name each other as parent, neither with resources.
    const int first = doc.add("<< /Type /Pages /Parent 2 0 R >>");
    const int second = doc.add("<< /Type /Pages /Parent 1 0 R >>");
    ASSERT_EQ(second, 2);
    const PageResources looping = findResources(&doc.file, doc.object(first));
    EXPECT_EQ(looping.fonts, nullptr);
    EXPECT_EQ(looping.xobjects, nullptr);

    // A form without its own resources has none.
    PDFXStream *form = doc.stream("<< /Subtype /Form >>", "");
    EXPECT_EQ(findResources(&doc.file, form).xobjects, nullptr);
    EXPECT_EQ(findResources(&doc.file, nullptr).fonts, nullptr);
}

} // namespace
