// Which images the page analysis finds, and in what order, against poppler's
// pdfimages -list on the same small files: each distinct image XObject of a
// page once, in the order first drawn, and every inline image.
#include "content/PageAnalysis.h"
#include "extract/pdfDocument.h"
#include "extract/pdfImage.h"
#include "extract/pdfPage.h"
#include "pdf/PDFXStream.h"
#include "support/PdfBuilder.h"
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// "page:object" per image, "page:inline" for an inline image.
using Listing = std::vector<std::string>;

Listing pdfimagesListing(const std::string &path)
{
    std::string output;
    EXPECT_EQ(runShell("pdfimages -list " + shellQuote(path) + " 2>/dev/null", &output), 0);
    std::istringstream lines(output);
    Listing found;
    std::set<std::pair<int, std::string>> seen;
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int page = 0;
        int number = 0;
        std::string type;
        std::string skip;
        fields >> page >> number >> type;
        if (type != "image" && type != "stencil")
            continue;
        for (int i = 0; i < 7; ++i)
            fields >> skip;
        std::string object;
        fields >> object;
        const std::string entry = std::to_string(page) + ":" + (object == "[inline]" ? "inline" : object);
        if (object != "[inline]" && !seen.insert({page, object}).second)
            continue;
        found.push_back(entry);
    }
    return found;
}

Listing ourListing(const std::string &path)
{
    pdfDocument document;
    EXPECT_EQ(document.open(path.c_str()), 0);
    Listing found;
    for (int32_t p = 0; p < document.getPageCount(); ++p) {
        pdfPage *page = document.getPage(p);
        for (int32_t i = 0; i < page->getImageCount(); ++i) {
            const xmlImage &image = page->getImage(i)->record();
            found.push_back(std::to_string(p + 1) + ":" +
                            (image.ownedStream != nullptr ? "inline" : std::to_string(image.stream->number)));
        }
    }
    return found;
}

int grayImage(PdfBuilder &pdf, char shade)
{
    return pdf.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8",
                         std::string(4, shade));
}

struct Fixture {
    const char *label;
    // Builds the file and gives the listing that both readers should show.
    Listing (*build)(PdfBuilder &pdf);
};

const Fixture fixtures[] = {
    {"compact content and inline images",
     [](PdfBuilder &pdf) {
         const int image = grayImage(pdf, '\x40');
         pdf.addPage("q 8 0 0 8 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /G ID \x10\x20\x30\x40 EI Q "
                     "q 10 0 0 10 0 0 cm/Im1 Do Q q 8 0 0 8 20 0 cm BI/W 1/H 1/BPC 8/CS/RGB ID xyz EI Q "
                     "q 8 0 0 8 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /G ID \x10\x20\x30\x40 EI Q",
                     "/XObject << /Im1 " + ref(image) + " >>");
         return Listing{"1:inline", "1:" + std::to_string(image), "1:inline", "1:inline"};
     }},
    {"contents array whose first stream is empty",
     [](PdfBuilder &pdf) {
         const int image = grayImage(pdf, '\x40');
         const int empty = pdf.addStream("/Filter /FlateDecode", "");
         const int drawing = pdf.addStream("", "q 10 0 0 10 0 0 cm /Im1 Do Q");
         const int pages = pdf.reserve();
         const int page = pdf.addObject("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 100 100] " +
                                        "/Contents [" + ref(empty) + " " + ref(drawing) +
                                        "] /Resources << /XObject << /Im1 " + ref(image) + " >> >> >>");
         pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
         pdf.setRoot(pdf.addObject("<< /Type /Catalog /Pages " + ref(pages) + " >>"));
         return Listing{"1:" + std::to_string(image)};
     }},
    {"form without resources and with a matrix",
     [](PdfBuilder &pdf) {
         const int image = grayImage(pdf, '\x40');
         const int other = grayImage(pdf, '\x80');
         const int form = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [2 0 0 2 0 0]",
                                        "/Im2 Do /Im1 Do");
         pdf.addPage("q 10 0 0 10 0 0 cm /Fm1 Do Q",
                     "/XObject << /Im1 " + ref(image) + " /Im2 " + ref(other) + " /Fm1 " + ref(form) + " >>");
         return Listing{"1:" + std::to_string(other), "1:" + std::to_string(image)};
     }},
};

TEST(PageImageOrderTest, SameImagesInTheSameOrderAsPdfimages)
{
    for (const Fixture &fixture : fixtures) {
        TempDir dir;
        PdfBuilder pdf;
        const Listing expected = fixture.build(pdf);
        const std::string path = dir.file("fixture.pdf");
        pdf.writeTo(path);
        EXPECT_EQ(pdfimagesListing(path), expected) << fixture.label;
        EXPECT_EQ(ourListing(path), expected) << fixture.label;
    }
}

TEST(PageImageOrderTest, InlineImageSamplesAreTheDataAfterID)
{
    TempDir dir;
    PdfBuilder pdf;
    pdf.addPage("q 8 0 0 8 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /G /F /AHx ID 10203040> EI Q");
    const std::string path = dir.file("inline.pdf");
    pdf.writeTo(path);
    pdfDocument document;
    ASSERT_EQ(document.open(path.c_str()), 0);
    ASSERT_EQ(document.getPage(0)->getImageCount(), 1);
    pdfImage *image = document.getPage(0)->getImage(0);
    int32_t length = 0;
    const unsigned char *data = image->getData(length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), static_cast<size_t>(length)),
              std::string("\x10\x20\x30\x40", 4));
    EXPECT_EQ(image->getComponents(), 1);
    EXPECT_EQ(image->getBitsPerComponent(), 8);
}

} // namespace
