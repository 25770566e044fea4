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

#include <cstdio>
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

// Runs the tool and turns its table into the form ourListing gives, so that the two can be
// compared directly. The tool prints a row per drawing, so a repeated object is kept at its first
// row on a page, while inline rows are all kept: rows for inline, 5, 5, inline on page 1 give
// "1:inline", "1:5", "1:inline".
Listing pdfimagesListing(const std::string &path)
{
    std::string output;
    EXPECT_EQ(runShell("pdfimages -list " + shellQuote(path) + " 2>/dev/null", &output), 0);
    std::istringstream lines(output);
    Listing found;
    // The page is part of the key: the same object drawn on two pages counts once on each.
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
        // Soft mask rows have a type of their own and are not drawn images, so they must stay out
        // of the comparison. A line with too few fields leaves the type empty and is passed over
        // as well.
        if (type != "image" && type != "stencil")
            continue;
        // Width, height, colour, components, bits, encoding and interpolation stand between the
        // type and the object column.
        for (int i = 0; i < 7; ++i)
            fields >> skip;
        std::string object;
        fields >> object;
        const std::string entry = std::to_string(page) + ":" + (object == "[inline]" ? "inline" : object);
        // The test for inline comes first, so that inline rows never enter the set; otherwise the
        // second one on a page would be taken for a repeat.
        if (object != "[inline]" && !seen.insert({page, object}).second)
            continue;
        found.push_back(entry);
    }
    return found;
}

// Builds the listing from the page analysis itself. Nothing is folded here, unlike in
// pdfimagesListing: an object that the analysis reported twice on a page would show up twice and
// fail the comparison.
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

// Returns the object number of the new image. At 8 bits a sample and one component the grid needs
// exactly 2 * 2 = 4 bytes. The listings go by object number; the shade just gives the streams
// different contents.
int grayImage(PdfBuilder &pdf, char shade)
{
    return pdf.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8",
                         std::string(4, shade));
}

// One file to build and its expected listing. The listing has to come out of the build step,
// because the object numbers in it are known once the builder has given them out.
struct Fixture {
    const char *label;
    // Builds the file and gives the listing that both readers should show.
    Listing (*build)(PdfBuilder &pdf);
    // Images that pdfimages leaves out (it runs neither tiling pattern cells
    // nor Type 3 glyph procedures) are found after it in ours.
    size_t peerLeavesOut = 0;
};

const Fixture fixtures[] = {
    {"compact content and inline images",
     [](PdfBuilder &pdf) {
         const int image = grayImage(pdf, '\x40');
         // Some operators are packed without spaces, as in cm/Im1 and BI/W, where the slash alone
         // ends the token before it. The second inline image is one RGB pixel, the three bytes
         // xyz. The third has the same bytes as the first and must still be listed, since inline
         // images are not folded.
         pdf.addPage("q 8 0 0 8 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /G ID \x10\x20\x30\x40 EI Q "
                     "q 10 0 0 10 0 0 cm/Im1 Do Q q 8 0 0 8 20 0 cm BI/W 1/H 1/BPC 8/CS/RGB ID xyz EI Q "
                     "q 8 0 0 8 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /G ID \x10\x20\x30\x40 EI Q",
                     "/XObject << /Im1 " + ref(image) + " >>");
         return Listing{"1:inline", "1:" + std::to_string(image), "1:inline", "1:inline"};
     }},
    {"contents array whose first stream is empty",
     [](PdfBuilder &pdf) {
         const int image = grayImage(pdf, '\x40');
         // Zero bytes are not a complete Flate stream, so this part yields nothing. The reader has
         // to go on to the next stream of the array and not give up on the page.
         const int empty = pdf.addStream("/Filter /FlateDecode", "");
         const int drawing = pdf.addStream("", "q 10 0 0 10 0 0 cm /Im1 Do Q");
         // The page names its parent and the page tree names its kids, so one number must be known
         // before its object exists. It is reserved here and filled in by setObject after the page
         // is added.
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
         // The form has no /Resources, so /Im1 and /Im2 have to be looked up in those of the page.
         // It draws /Im2 first, which makes the expected order the reverse of the object numbers.
         const int form = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [2 0 0 2 0 0]",
                                        "/Im2 Do /Im1 Do");
         pdf.addPage("q 10 0 0 10 0 0 cm /Fm1 Do Q",
                     "/XObject << /Im1 " + ref(image) + " /Im2 " + ref(other) + " /Fm1 " + ref(form) + " >>");
         return Listing{"1:" + std::to_string(other), "1:" + std::to_string(image)};
     }},
    {"degenerate placements",
     [](PdfBuilder &pdf) {
         const int image = grayImage(pdf, '\x40');
         const int other = grayImage(pdf, '\x80');
         // The first matrix flattens the unit square to a line, the second to the single point 5,
         // 5. Neither covers any area, yet both images count as drawn.
         pdf.addPage("q 2 0 0 0 0 0 cm /Im1 Do Q q 0 0 0 0 5 5 cm /Im2 Do Q",
                     "/XObject << /Im1 " + ref(image) + " /Im2 " + ref(other) + " >>");
         return Listing{"1:" + std::to_string(image), "1:" + std::to_string(other)};
     }},
    {"annotation appearances after the page, hidden ones left out",
     [](PdfBuilder &pdf) {
         const int image = grayImage(pdf, '\x40');
         const int shown = grayImage(pdf, '\x80');
         const int hidden = grayImage(pdf, '\xc0');
         // This form serves the stamp and the check box's /Off state, so its image is reached
         // twice and must be listed once.
         const int appearance = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << "
                                              "/XObject << /Im2 " +
                                                  ref(shown) + " >> >>",
                                              "/Im2 Do");
         const int states = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << "
                                          "/XObject << /Im3 " +
                                              ref(hidden) + " >> >>",
                                          "/Im3 Do");
         const int stamp = pdf.addObject("<< /Type /Annot /Subtype /Stamp /Rect [50 50 150 150] /AP << /N " +
                                         ref(appearance) + " >> >>");
         const int invisible = pdf.addObject(
             "<< /Type /Annot /Subtype /Stamp /F 2 /Rect [0 0 10 10] /AP << /N " + ref(states) + " >> >>");
         // /AS picks /Off out of the two states under /N; following /Yes instead would bring in
         // the hidden image. The corners of /Rect are given in reverse and describe the same
         // square as the stamp's, 50 to 150 both ways.
         const int checkbox =
             pdf.addObject("<< /Type /Annot /Subtype /Widget /Rect [150 150 50 50] /AS /Off /AP << /N "
                           "<< /Yes " +
                           ref(states) + " /Off " + ref(appearance) + " >> >> >>");
         pdf.addPage("q 10 0 0 10 0 0 cm /Im1 Do Q", "/XObject << /Im1 " + ref(image) + " >>",
                     "/Annots [" + ref(stamp) + " " + ref(invisible) + " " + ref(checkbox) + "]");
         // The check box shows its /Off state, the stamp's appearance at the same size.
         return Listing{"1:" + std::to_string(image), "1:" + std::to_string(shown)};
     }},
    {"soft-mask group of a graphics state, drawn where the state is set",
     [](PdfBuilder &pdf) {
         const int image = grayImage(pdf, '\x40');
         const int masked = grayImage(pdf, '\x80');
         const int group = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S "
                                         "/Transparency /CS /DeviceGray >> /Resources << /XObject << /Im2 " +
                                             ref(masked) + " >> >>",
                                         "q 10 0 0 10 0 0 cm /Im2 Do Q");
         const int state = pdf.addObject("<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G " +
                                         ref(group) + " >> >>");
         // The gs operator runs before /Im1 is drawn, which puts the mask group's image first
         // although its object number is higher.
         pdf.addPage("/GS1 gs q 10 0 0 10 0 0 cm /Im1 Do Q",
                     "/XObject << /Im1 " + ref(image) + " >> /ExtGState << /GS1 " + ref(state) + " >>");
         return Listing{"1:" + std::to_string(masked), "1:" + std::to_string(image)};
     }},
    {"tiling pattern cells and Type 3 glyphs",
     [](PdfBuilder &pdf) {
         const int image = grayImage(pdf, '\x40');
         const int cell = grayImage(pdf, '\x80');
         const int glyph = grayImage(pdf, '\xc0');
         const int pattern =
             pdf.addStream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 "
                           "10] /XStep 10 /YStep 10 /Resources << /XObject << /Im2 " +
                               ref(cell) + " >> >>",
                           "q 10 0 0 10 0 0 cm /Im2 Do Q");
         const int procedure = pdf.addStream("", "1 0 0 0 1 1 d1 /Im3 Do");
         // A bitmap glyph: its inline image is part of the text, not a picture.
         const int bitmap = pdf.addStream("", "1 0 0 0 1 1 d1 BI /W 1 /H 1 /IM true ID \x80 EI");
         const int font =
             pdf.addObject("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 "
                           "0] /CharProcs << /a " +
                           ref(procedure) + " /b " + ref(bitmap) +
                           " >> /Encoding << /Differences [97 /a /b] >> /FirstChar 97 /LastChar 97 "
                           "/Widths [1] /Resources << /XObject << /Im3 " +
                           ref(glyph) + " >> >> >>");
         // The fill runs the pattern cell before the text begins, so the cell's image precedes the
         // glyph's. The strings show the letter a twice and b twice: /Im3 is listed once, and the
         // bitmap behind b not at all.
         pdf.addPage("q 10 0 0 10 0 0 cm /Im1 Do Q /Pattern cs /P1 scn 0 0 100 100 re f "
                     "BT /F1 12 Tf 10 10 Td [(a) 10 (ab)] TJ (b) Tj ET",
                     "/XObject << /Im1 " + ref(image) + " >> /Pattern << /P1 " + ref(pattern) +
                         " >> /Font << /F1 " + ref(font) + " >>");
         return Listing{"1:" + std::to_string(image), "1:" + std::to_string(cell),
                        "1:" + std::to_string(glyph)};
     },
     2},
};

TEST(PageImageOrderTest, SameImagesInTheSameOrderAsPdfimages)
{
    for (const Fixture &fixture : fixtures) {
        TempDir dir;
        PdfBuilder pdf;
        const Listing expected = fixture.build(pdf);
        const std::string path = dir.file("fixture.pdf");
        pdf.writeTo(path);
        // The images missing from the tool's output sit at the end of the expected listing, so
        // they are cut off there. In the last fixture 3 entries less 2 leave the page's own image.
        EXPECT_EQ(
            pdfimagesListing(path),
            Listing(expected.begin(), expected.end() - static_cast<std::ptrdiff_t>(fixture.peerLeavesOut)))
            << fixture.label;
        EXPECT_EQ(ourListing(path), expected) << fixture.label;
    }
}

// The data is eight hex digits closed by >, so a filter has to run: the samples are the four
// decoded bytes and not the text in the content stream. The short names of inline images, such as
// /BPC, /G and /AHx, have to be understood for this.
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

// Needs python3 with reportlab and Pillow, and ps2pdf on the path; where one is missing the test
// fails at the shell command and is not skipped. The Python script writes each picture as raw
// samples and as a lossless PNG, so the raw files can be compared with what is later decoded from
// the PDF.
TEST(PageImageOrderTest, InlineImagesOfToolMadeFiles)
{
    TempDir dir;
    // Ghostscript writes a small image inline; reportlab writes inline images
    // with ASCII85 and Flate. Both readers list the same images; the samples
    // of reportlab's images are the pictures it was given.
    const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
from PIL import Image
out = sys.argv[1]
rgb = bytes((i * 7) % 256 for i in range(16 * 12 * 3))
gray = bytes((i * 5) % 256 for i in range(16 * 12))
open(out + '/rgb.raw', 'wb').write(rgb)
open(out + '/gray.raw', 'wb').write(gray)
Image.frombytes('RGB', (16, 12), rgb).save(out + '/rgb.png')
Image.frombytes('L', (16, 12), gray).save(out + '/gray.png')
c = canvas.Canvas(out + '/reportlab.pdf')
c.drawInlineImage(out + '/rgb.png', 50, 50, 160, 120)
c.drawImage(out + '/rgb.png', 50, 300, 64, 48)
c.drawInlineImage(out + '/gray.png', 250, 50, 80, 60)
c.save()
)";
    {
        std::FILE *file = std::fopen(dir.file("make.py").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(script.c_str(), file);
        std::fclose(file);
    }
    const std::string postscript =
        "%!PS\n/DeviceRGB setcolorspace 100 100 translate 64 48 scale\n"
        "<< /ImageType 1 /Width 2 /Height 2 /BitsPerComponent 8 /Decode [0 1 0 1 0 1] "
        "/ImageMatrix [2 0 0 -2 0 2] /DataSource currentfile /ASCIIHexDecode filter >> "
        "image\nff000000ff000000ffffffff>\nshowpage\n";
    {
        std::FILE *file = std::fopen(dir.file("image.ps").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(postscript.c_str(), file);
        std::fclose(file);
    }
    ASSERT_EQ(runShell("/usr/bin/python3 " + shellQuote(dir.file("make.py")) + " " +
                       shellQuote(dir.path().string()) + " && ps2pdf " + shellQuote(dir.file("image.ps")) +
                       " " + shellQuote(dir.file("gs.pdf"))),
              0);

    const Listing ghostscript = ourListing(dir.file("gs.pdf"));
    EXPECT_EQ(ghostscript, Listing{"1:inline"});
    EXPECT_EQ(pdfimagesListing(dir.file("gs.pdf")), ghostscript);
    const Listing reportlab = ourListing(dir.file("reportlab.pdf"));
    // The size must be settled before the elements are read. Entry 1 is the image drawn with
    // drawImage; reportlab chooses its object number, so it is checked just against the tool's
    // listing.
    ASSERT_EQ(reportlab.size(), 3u);
    EXPECT_EQ(reportlab[0], "1:inline");
    EXPECT_EQ(reportlab[2], "1:inline");
    EXPECT_EQ(pdfimagesListing(dir.file("reportlab.pdf")), reportlab);

    pdfDocument document;
    ASSERT_EQ(document.open(dir.file("reportlab.pdf").c_str()), 0);
    pdfPage *page = document.getPage(0);
    ASSERT_EQ(page->getImageCount(), 3);
    const char *sources[] = {"rgb.raw", nullptr, "gray.raw"};
    for (int32_t i = 0; i < 3; ++i) {
        if (sources[i] == nullptr)
            continue;
        std::string expected;
        ASSERT_EQ(runShell("cat " + shellQuote(dir.file(sources[i])), &expected), 0);
        int32_t length = 0;
        const unsigned char *data = page->getImage(i)->getData(length);
        ASSERT_NE(data, nullptr) << i;
        // Compared with an explicit length, because the samples contain zero bytes: the first one
        // in both pictures is 0.
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), static_cast<size_t>(length)), expected)
            << i;
    }
}

} // namespace
