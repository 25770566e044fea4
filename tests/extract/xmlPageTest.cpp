/*
 * Draws images, forms, fills and text on generated pages and checks what page analysis reports
 * through pdfDocument, pdfPage and pdfImage. Analysis is lazy: the first image query on a page
 * runs it and fills the lists in the page's xmlPage, later queries reuse them, and release()
 * empties them so that the next query starts over. Settings such as contentKinds must therefore be
 * in place before the first query. The tests cover how repeated drawings are merged, how rotation
 * and resources are inherited, and how long results are kept.
 */
#include "extract/xmlPage.h"

#include "content/ColorSpaceKind.h"
#include "content/PageAnalysis.h"
#include "extract/pdfDocument.h"
#include "extract/xmlDocument.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// Two by two samples of one 8-bit component take 4 bytes, the length passed to the string. Each
// call adds a new object, so two calls give two distinct images even though their data is equal.
int grayImage(PdfBuilder &pdf)
{
    return pdf.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8",
                         std::string("\x10\x20\x30\x40", 4));
}

// Members are destroyed in reverse order, so the document goes before the directory holding its
// file.
struct Opened {
    TempDir dir;
    pdfDocument document;
    pdfPage *page(int32_t index) { return document.getPage(index); }
};

// Returns void because ASSERT_EQ can only be used in such a function.
void openBuilt(PdfBuilder &pdf, Opened &opened)
{
    pdf.writeTo(opened.dir.file("doc.pdf"));
    ASSERT_EQ(opened.document.open(opened.dir.file("doc.pdf").c_str()), 0);
}

TEST(xmlPageTest, DistinctImagesInFirstDrawnOrder)
{
    struct Case {
        std::string content;
        std::vector<std::string> names;
    };
    // Position does not separate drawings, but size does: Im1 at 10 by 10 in three places is one
    // entry, while Im1 at 10, 20 and 30 units is three. In the third case Im2 is drawn again after
    // Im1 but keeps its first place.
    const Case cases[] = {
        {"q 10 0 0 10 0 0 cm /Im1 Do Q q 10 0 0 10 50 50 cm /Im1 Do Q q 10 0 0 10 90 9 cm /Im1 Do Q",
         {"Im1"}},
        {"q 10 0 0 10 0 0 cm /Im1 Do Q q 20 0 0 20 0 0 cm /Im1 Do Q q 30 0 0 30 0 0 cm /Im1 Do Q",
         {"Im1", "Im1", "Im1"}},
        {"q 10 0 0 10 0 0 cm /Im2 Do Q q 10 0 0 10 0 0 cm /Im1 Do Q q 10 0 0 10 5 5 cm /Im2 Do Q",
         {"Im2", "Im1"}},
        {"q 10 0 0 10 0 0 cm /Fm1 Do Q", {"Im1"}}, // drawn only inside a form
        {"/Missing Do 0 0 5 5 re f", {}},          // no image resource of that name
    };
    for (const Case &c : cases) {
        PdfBuilder pdf;
        const int image = grayImage(pdf);
        const int other = grayImage(pdf);
        // The form names Im1 in its own /Resources, so the image is found from inside the form,
        // and the form itself adds no entry.
        const int form =
            pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Im1 " +
                              ref(image) + " >> >>",
                          "q 2 0 0 2 0 0 cm /Im1 Do Q");
        pdf.addPage(c.content,
                    "/XObject << /Im1 " + ref(image) + " /Im2 " + ref(other) + " /Fm1 " + ref(form) + " >>");
        Opened opened;
        openBuilt(pdf, opened);
        pdfPage *page = opened.page(0);
        ASSERT_NE(page, nullptr);
        // Fatal, so the loop below does not ask for images beyond the reported count.
        ASSERT_EQ(page->getImageCount(), static_cast<int32_t>(c.names.size())) << c.content;
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_STREQ(page->getImage(static_cast<int32_t>(i))->record().name.get(), c.names[i].c_str());
    }
}

TEST(xmlPageTest, RotatedPageTurnsThePlacementExactly)
{
    // Rotations round to whole degrees and quarter turns are exact, so sizes
    // and angles carry no rounding residue such as 6.1e-17.
    struct Case {
        const char *rotate;
        double angle;
    };
    // The expected angle is the negated page rotation brought into the half turn around zero. 450
    // is 90 after removing a full turn, giving -90; 89.6 rounds to 90 first; 270 equals -90,
    // giving 90.
    const Case cases[] = {{"90", -90}, {"450", -90}, {"89.6", -90}, {"-90", 90}, {"270", 90}, {"0", 0}};
    for (const Case &c : cases) {
        PdfBuilder pdf;
        const int image = grayImage(pdf);
        pdf.addPage("200 0 0 100 10 20 cm /Im1 Do", "/XObject << /Im1 " + ref(image) + " >>",
                    std::string("/Rotate ") + c.rotate);
        Opened opened;
        openBuilt(pdf, opened);
        pdfImage *drawn = opened.page(0)->getImage(0);
        ASSERT_NE(drawn, nullptr) << c.rotate;
        // Width and height stay 200 and 100 even for quarter turns: they follow the image's own
        // axes and are not swapped. Exact comparison is deliberate here, as any rounding residue
        // would fail it.
        EXPECT_EQ(drawn->getWidth(), 200) << c.rotate;
        EXPECT_EQ(drawn->getHeight(), 100) << c.rotate;
        EXPECT_EQ(drawn->record().rotate, c.angle) << c.rotate;
    }
}

TEST(xmlPageTest, ResourcesAndRotationComeThroughTheParents)
{
    PdfBuilder pdf;
    const int image = grayImage(pdf);
    const int root = pdf.reserve();
    const int middle = pdf.reserve();
    const int content = pdf.addStream("", "100 0 0 50 0 0 cm /Im1 Do");
    // /Resources is a number here, so it must be passed over in favour of the parent's dictionary.
    // The rotation sits one level higher, on the root, so the two values are found at different
    // depths.
    const int page = pdf.addObject("<< /Type /Page /Parent " + ref(middle) + " /Resources 5 /Contents " +
                                   ref(content) + " >>");
    pdf.setObject(middle, "<< /Type /Pages /Parent " + ref(root) + " /Kids [" + ref(page) +
                              "] /Resources << /XObject << /Im1 " + ref(image) + " >> >> >>");
    pdf.setObject(root, "<< /Type /Pages /Kids [" + ref(middle) + "] /Rotate 90 >>");
    pdf.setRoot(pdf.addObject("<< /Type /Catalog /Pages " + ref(root) + " >>"));
    Opened opened;
    openBuilt(pdf, opened);
    ASSERT_EQ(opened.page(0)->getImageCount(), 1);
    EXPECT_NEAR(opened.page(0)->getImage(0)->record().rotate, -90, 1e-9);
}

TEST(xmlPageTest, AnalysesOnceUntilReleasedAndThenAgain)
{
    PdfBuilder pdf;
    const int image = grayImage(pdf);
    // One image at two sizes gives two entries, so index 2 is the first one past the end.
    pdf.addPage("q 10 0 0 10 0 0 cm /Im1 Do Q q 20 0 0 20 0 0 cm /Im1 Do Q",
                "/XObject << /Im1 " + ref(image) + " >>");
    Opened opened;
    openBuilt(pdf, opened);
    pdfPage *page = opened.page(0);
    // This reference is used again after release(), which empties the lists but leaves the page
    // object itself in place.
    xmlPage &model = page->page();
    EXPECT_FALSE(model.analysed);
    EXPECT_EQ(page->getImageCount(), 2);
    EXPECT_TRUE(model.analysed);
    pdfImage *first = page->getImage(0);
    EXPECT_EQ(page->getImageCount(), 2);
    EXPECT_EQ(page->getImage(0), first); // no second analysis
    EXPECT_EQ(page->getImage(-1), nullptr);
    EXPECT_EQ(page->getImage(2), nullptr);

    page->release();
    EXPECT_FALSE(model.analysed);
    EXPECT_EQ(model.images.count(), 0);
    // Counts are not negative, so a sum of 0 means that all three lists are empty.
    EXPECT_EQ(model.arts.count() + model.texts.count() + model.words.count(), 0);
    EXPECT_EQ(page->getImageCount(), 2);
    EXPECT_TRUE(model.analysed);
    // Checked only for being present: the old pointer is not compared, since a new object may
    // happen to get the same address.
    EXPECT_NE(page->getImage(0), nullptr);
}

TEST(xmlPageTest, ImageTotalAnalysesEachPageOnceAndKeepsIt)
{
    PdfBuilder pdf;
    const int image = grayImage(pdf);
    const int other = grayImage(pdf);
    const std::string resources = "/XObject << /Im1 " + ref(image) + " /Im2 " + ref(other) + " >>";
    pdf.addPage("q 10 0 0 10 0 0 cm /Im1 Do Q q 10 0 0 10 0 0 cm /Im2 Do Q", resources);
    pdf.addPage("0 0 5 5 re f", resources);
    pdf.addPage("q 10 0 0 10 0 0 cm /Im2 Do Q", resources);
    Opened opened;
    openBuilt(pdf, opened);
    int calls = 0;
    // The two threes have different sources. The pages hold 2, 0 and 1 images, and Im2 counts on
    // both pages that draw it, while the callback runs once per page, including the one without
    // images.
    EXPECT_EQ(opened.document.getImageTotal([&] { ++calls; }), 3);
    EXPECT_EQ(calls, 3);
    pdfImage *first = opened.page(0)->getImage(0);
    for (int32_t p = 0; p < 3; ++p)
        EXPECT_TRUE(opened.page(p)->page().analysed) << p;
    // Counting again reuses the kept analyses: the same handles come back.
    EXPECT_EQ(opened.document.getImageTotal(), 3);
    EXPECT_EQ(opened.page(0)->getImage(0), first);
    // Images only: no texts, arts or words are built for extraction.
    EXPECT_EQ(opened.page(1)->page().arts.count(), 0);
    // A document that was never opened has a total of 0, and the callback may be left out.
    pdfDocument empty;
    EXPECT_EQ(empty.getImageTotal(), 0);
}

TEST(xmlPageTest, PageWithoutContentsIsLookedAtAgainOnEveryQuery)
{
    PdfBuilder pdf;
    const int root = pdf.reserve();
    const int page = pdf.addObject("<< /Type /Page /Parent " + ref(root) + " >>");
    // The /Contents array refers to a page dictionary instead of a stream, so there is an entry
    // but nothing to read from it.
    const int broken =
        pdf.addObject("<< /Type /Page /Parent " + ref(root) + " /Contents [" + ref(page) + "] >>");
    pdf.setObject(root, "<< /Type /Pages /Kids [" + ref(page) + " " + ref(broken) + "] >>");
    pdf.setRoot(pdf.addObject("<< /Type /Catalog /Pages " + ref(root) + " >>"));
    Opened opened;
    openBuilt(pdf, opened);
    // The second round shows that the first query left no mark: a page with no /Contents stays
    // unanalysed each time.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(opened.page(0)->getImageCount(), 0);
        EXPECT_FALSE(opened.page(0)->page().analysed);
    }
    // Contents that cannot be assembled still count as analysed, with nothing found.
    EXPECT_EQ(opened.page(1)->getImageCount(), 0);
    EXPECT_TRUE(opened.page(1)->page().analysed);
}

TEST(xmlPageTest, KeepsOnlyTheSummarisedArtsAndWrapsTextsAndWords)
{
    PdfBuilder pdf;
    const int font = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.addPage("0.2 g 0 0 5 5 re f 0.8 g 0 0 5 5 re f 0.5 g 0 0 5 5 re f 0 0 1 rg 0 0 5 5 re f "
                "BT /F1 12 Tf 10 10 Td (Hello world) Tj ET",
                "/Font << /F1 " + ref(font) + " >>");
    Opened opened;
    openBuilt(pdf, opened);
    pdfPage *page = opened.page(0);
    xmlPage &model = page->page();
    // Must come before the image query below, because that query runs the analysis and its result
    // is then kept.
    model.contentKinds = PAGE_EVERYTHING;
    // The answer is 0 as no image is drawn, but the call is still needed to fill arts, texts and
    // words.
    EXPECT_EQ(page->getImageCount(), 0);
    // Gray fills keep their lowest and highest; the single RGB fill is kept once.
    ASSERT_EQ(model.arts.count(), 3);
    std::vector<std::pair<int, double>> fills;
    for (int32_t i = 0; i < model.arts.count(); ++i) {
        const xmlFill *fill = model.arts.at(i)->record().fill.get();
        ASSERT_NE(fill, nullptr);
        // Stores the colour space and the first component only. The fill 0 0 1 rg is thus recorded
        // as 0.0, and the gray 0.5 is absent because it lies between 0.2 and 0.8.
        fills.emplace_back(fill->kind, fill->values[0]);
    }
    EXPECT_EQ(fills,
              (std::vector<std::pair<int, double>>{
                  {COLORSPACE_DEVICEGRAY, 0.2}, {COLORSPACE_DEVICEGRAY, 0.8}, {COLORSPACE_DEVICERGB, 0.0}}));
    ASSERT_EQ(model.texts.count(), 1);
    EXPECT_DOUBLE_EQ(model.texts.at(0)->record().size, 12);
    // Fatal, because the next line reads element 0. Only the first word is pinned down, which
    // shows that the string was split at its space.
    ASSERT_GE(model.words.count(), 1);
    EXPECT_EQ(model.words.at(0)->record().text, "Hello");
}

} // namespace
