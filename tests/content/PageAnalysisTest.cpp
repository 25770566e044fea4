/*
 * Runs analysePage over one page with an image, three filled rectangles and a line of text, and
 * checks which results are filled for different kind masks. The cases share the page but not the
 * PageAnalysis, so the counts belong to one mask alone.
 */
#include "content/PageAnalysis.h"

#include "ContentFixtures.h"

#include <gtest/gtest.h>

namespace
{

TEST(PageAnalysisTest, BuildsOnlyWhatIsAskedFor)
{
    FixtureFile doc;
    const int image = doc.addStream("<< /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray >>", "");
    const int font = doc.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The three fills have grays 0.2, 0.8 and 0.5; the middle value comes last and drops out,
    // which leaves two arts.
    const int content = doc.addStream("<< >>", "0.2 g 0 0 5 5 re f 0.8 g 0 0 5 5 re f 0.5 g 0 0 5 5 re f "
                                               "q 10 0 0 20 0 0 cm /Im1 Do Q "
                                               "BT /F1 12 Tf 10 10 Td (Hello world) Tj ET");
    PDFXDictionary *page = doc.dictionary("<< /Type /Page /Rotate 90 /Contents " + ref(content) +
                                          " /Resources << /XObject << /Im1 " + ref(image) +
                                          " >> /Font << /F1 " + ref(font) + " >> >> >>");
    struct Case {
        uint8_t kinds;
        int32_t texts;
        int32_t arts; // the summary keeps the lowest and highest gray
        bool words;
    };
    const Case cases[] = {{PAGE_IMAGES, 0, 0, false},
                          {PAGE_TEXTS, 1, 0, false},
                          {PAGE_REPORT, 1, 2, false},
                          {PAGE_EVERYTHING, 1, 2, true}};
    for (const Case &c : cases) {
        PageAnalysis analysis;
        ASSERT_TRUE(analysePage(&doc.file, page, c.kinds, analysis));
        // The image is reported under each of the four masks, even PAGE_TEXTS. The mask is
        // converted to int because a uint8_t would be printed as a character.
        ASSERT_EQ(analysis.images.count(), 1) << int{c.kinds};
        // The quarter turn is exact.
        EXPECT_EQ(analysis.images.at(0)->rotate, -90) << int{c.kinds};
        // The width is the 10 units set by cm, not the 4 pixels of /Width.
        EXPECT_EQ(analysis.images.at(0)->width, 10) << int{c.kinds};
        EXPECT_EQ(analysis.texts.count(), c.texts) << int{c.kinds};
        EXPECT_EQ(analysis.arts.count(), c.arts) << int{c.kinds};
        EXPECT_EQ(analysis.words.count() > 0, c.words) << int{c.kinds};
    }

    PageAnalysis none;
    // A page without /Contents makes the analysis report failure.
    EXPECT_FALSE(analysePage(&doc.file, doc.dictionary("<< /Type /Page >>"), PAGE_EVERYTHING, none));
}

} // namespace
