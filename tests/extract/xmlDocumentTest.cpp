/*
 * Writes small PDF files to a temporary directory, opens them as xmlDocument and checks which
 * pages the page tree yields and in what order. Trees built by hand reserve object numbers first,
 * because parents and kids name each other, then fill in the nodes, set the catalog as root and
 * open the file. A /Label number on a page travels from the builder through the parsed dictionary
 * into a vector, so one comparison covers both selection and order. The inputs run from nested
 * trees to missing, looping, very deep and encrypted ones.
 */
#include "extract/xmlDocument.h"

#include "content/PageTree.h"
#include "extract/xmlPage.h"
#include "pdf/PDFXDictionary.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// A page whose dictionary carries /Label n, so that tests can tell pages apart.
int labelledPage(PdfBuilder &pdf, int parent, int label)
{
    return pdf.addObject("<< /Type /Page /Parent " + ref(parent) + " /Label " + std::to_string(label) +
                         " >>");
}

// The open result is checked with EXPECT_EQ because the fatal ASSERT macros need a function that
// returns void. A failed open is therefore reported and the document is still returned.
std::unique_ptr<xmlDocument> openBuilt(PdfBuilder &pdf, const TempDir &dir)
{
    pdf.writeTo(dir.file("doc.pdf"));
    auto document = std::make_unique<xmlDocument>();
    EXPECT_EQ(document->open(dir.file("doc.pdf").c_str()), 0);
    return document;
}

// Labels of the pages in page order.
std::vector<int> labels(xmlDocument &document)
{
    std::vector<int> result;
    const int32_t count = document.getPageCount();
    for (int32_t i = 0; i < count; ++i) {
        // A page without the key yields -1 instead of being left out, so an unexpected page still
        // shows up in the comparison.
        PDFXObject *label = document.getPage(i)->page().pageDictionary->lookup("/Label");
        result.push_back(label != nullptr ? static_cast<int>(label->getNumber()) : -1);
    }
    return result;
}

// Root /Pages node with the given kids text; returns its number.
int treeRoot(PdfBuilder &pdf, int rootNumber, const std::string &kids)
{
    // Fills in a number the caller reserved earlier, since pages already written name it as their
    // /Parent.
    pdf.setObject(rootNumber, "<< /Type /Pages /Kids [" + kids + "] >>");
    const int catalog = pdf.addObject("<< /Type /Catalog /Pages " + ref(rootNumber) + " >>");
    pdf.setRoot(catalog);
    return rootNumber;
}

TEST(xmlDocumentTest, NestedTreesGiveDepthFirstOrderAndOddKidsAreSkipped)
{
    TempDir dir;
    PdfBuilder pdf;
    const int root = pdf.reserve();
    const int inner = pdf.reserve();
    const int a = labelledPage(pdf, inner, 1);
    const int b = labelledPage(pdf, inner, 2);
    pdf.setObject(inner,
                  "<< /Type /Pages /Parent " + ref(root) + " /Kids [" + ref(a) + " " + ref(b) + "] >>");
    const int c = labelledPage(pdf, root, 3);
    // The entries to be skipped carry labels 8, 9 and 10, so a wrongly accepted one would be
    // visible in the result. They have no /Type, a /Type that is another name, and a /Type that is
    // a string instead of a name.
    const int untyped = pdf.addObject("<< /Parent " + ref(root) + " /Label 8 >>");
    const int other = pdf.addObject("<< /Type /Template /Label 9 >>");
    const int typeNotName = pdf.addObject("<< /Type (Page) /Label 10 >>");
    const int d = labelledPage(pdf, root, 4);
    // The list also holds a bare integer, 12, and a reference to object 999, which is never added.
    // Neither may end the walk, because pages 3 and 4 come after them.
    treeRoot(pdf, root,
             ref(inner) + " " + ref(untyped) + " 12 " + ref(other) + " " + ref(c) + " 999 0 R " +
                 ref(typeNotName) + " " + ref(d));
    auto document = openBuilt(pdf, dir);
    EXPECT_EQ(labels(*document), (std::vector<int>{1, 2, 3, 4}));
    // Four pages make 0 to 3 the valid indexes, so -1 and 4 test just outside both ends.
    EXPECT_EQ(document->getPage(-1), nullptr);
    EXPECT_EQ(document->getPage(4), nullptr);
    EXPECT_EQ(document->getPage(0)->page().document, document.get());
}

TEST(xmlDocumentTest, KidsOnlyCountWhenStoredDirectlyInTheNode)
{
    TempDir dir;
    PdfBuilder pdf;
    const int root = pdf.reserve();
    const int page = labelledPage(pdf, root, 1);
    // The array is its own object and the node merely refers to it. The page inside is well
    // formed, so the count of 0 comes from the indirect /Kids alone.
    const int kids = pdf.addObject("[" + ref(page) + "]");
    pdf.setObject(root, "<< /Type /Pages /Kids " + ref(kids) + " >>");
    pdf.setRoot(pdf.addObject("<< /Type /Catalog /Pages " + ref(root) + " >>"));
    auto document = openBuilt(pdf, dir);
    EXPECT_EQ(document->getPageCount(), 0);
}

TEST(xmlDocumentTest, MissingCatalogOrPageTreeGivesNoPages)
{
    // In turn: a catalog that is a number, one without /Pages, one whose /Pages refers to an
    // object never added, and one whose /Pages is an array. Opening still succeeds for all four.
    const std::vector<std::string> catalogs = {"42", "<< /Type /Catalog >>",
                                               "<< /Type /Catalog /Pages 77 0 R >>",
                                               "<< /Type /Catalog /Pages [1 2] >>"};
    for (const std::string &catalog : catalogs) {
        TempDir dir;
        PdfBuilder pdf;
        pdf.setRoot(pdf.addObject(catalog));
        auto document = openBuilt(pdf, dir);
        EXPECT_EQ(document->getPageCount(), 0) << catalog;
        EXPECT_EQ(document->getPage(0), nullptr) << catalog;
    }
}

TEST(xmlDocumentTest, LoopingAndSharedTreesListEachNodeOnce)
{
    TempDir dir;
    PdfBuilder pdf;
    const int root = pdf.reserve();
    const int inner = pdf.reserve();
    const int shared = pdf.reserve();
    const int a = labelledPage(pdf, root, 1);
    const int b = labelledPage(pdf, inner, 2);
    const int s = labelledPage(pdf, shared, 3);
    // inner lists the root (a loop) and itself; shared is a subtree listed twice.
    pdf.setObject(inner, "<< /Type /Pages /Kids [" + ref(root) + " " + ref(inner) + " " + ref(b) + "] >>");
    pdf.setObject(shared, "<< /Type /Pages /Kids [" + ref(s) + "] >>");
    // The walk gives page 1, enters inner, passes over root and inner as already visited, gives
    // page 2, then gives page 3 from the first mention of shared. The second mention adds nothing,
    // hence 1, 2, 3.
    treeRoot(pdf, root, ref(a) + " " + ref(inner) + " " + ref(shared) + " " + ref(shared));
    auto document = openBuilt(pdf, dir);
    EXPECT_EQ(labels(*document), (std::vector<int>{1, 2, 3}));
}

TEST(xmlDocumentTest, DeepTreesStopAtTheDepthBound)
{
    TempDir dir;
    PdfBuilder pdf;
    // Derived from the bound, so the chain stays 50 nodes too long if the constant changes.
    const int depth = maxPageTreeDepth + 50;
    std::vector<int> nodes;
    for (int i = 0; i < depth; ++i)
        nodes.push_back(pdf.reserve());
    const int shallow = labelledPage(pdf, nodes[0], 1);
    const int deep = labelledPage(pdf, nodes.back(), 2);
    for (int i = 1; i < depth; ++i) {
        // Each node holds just the next one; the last holds the deep page, which lies past the
        // bound.
        const std::string kids = i + 1 < depth ? ref(nodes[i + 1]) : ref(deep);
        pdf.setObject(nodes[i], "<< /Type /Pages /Kids [" + kids + "] >>");
    }
    // The chain is listed before the shallow page, so label 1 appears only if the walk returns
    // from the cut-off branch and goes on with the remaining kids.
    treeRoot(pdf, nodes[0], ref(nodes[1]) + " " + ref(shallow));
    auto document = openBuilt(pdf, dir);
    EXPECT_EQ(labels(*document), (std::vector<int>{1}));
}

TEST(xmlDocumentTest, UndecryptablePagesAreLockedAndReportMinusOne)
{
    TempDir dir;
    PdfBuilder pdf;
    pdf.addPage("q 1 0 0 1 0 0 cm Q");
    pdf.addPage("");
    // openBuilt supplies no password, yet opening returns 0 and both pages are listed; the lock
    // shows on the pages themselves.
    pdf.encrypt("secret");
    auto document = openBuilt(pdf, dir);
    ASSERT_EQ(document->getPageCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        pdfPage *page = document->getPage(i);
        EXPECT_TRUE(page->page().locked);
        // The -1 keeps a page that cannot be read apart from one with no images, which reports 0.
        // The second page is locked too, although its content is empty.
        EXPECT_EQ(page->getImageCount(), -1);
        EXPECT_EQ(page->getImage(0), nullptr);
        EXPECT_FALSE(page->page().analysed);
    }
}

} // namespace
