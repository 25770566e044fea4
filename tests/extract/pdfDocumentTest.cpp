/*
 * Opens small built or deliberately broken files through one document class and checks what is
 * left afterwards: the return code, the failure kind, the parser's message, the page count and the
 * decoded samples. Files are written to a temporary directory first, since opening goes by path.
 * The checks together fix a rule for callers: a call to open replaces what the object held,
 * whether it succeeds or fails, and pages of the earlier file are no longer reachable through it.
 */
#include "extract/pdfDocument.h"

#include "extract/pdfImage.h"
#include "extract/pdfPage.h"
#include "extract/xmlDocument.h"
#include "support/FixtureEncoding.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{

// Binary mode keeps the bytes as given; the offsets in a PDF are counted in bytes.
void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

TEST(pdfDocumentTest, FailedOpenHoldsNoDocument)
{
    TempDir dir;
    // The ] closes an array that was never opened, so this file fails in the parser and not for
    // lack of a page.
    writeFile(dir.file("garbage.pdf"), "%PDF-1.4\n1 0 obj << /A ] >> endobj\n");
    // Arrays nested deeper than the parser's stack allows.
    writeFile(dir.file("deep.pdf"),
              "%PDF-1.4\n1 0 obj " + std::string(20000, '[') + std::string(20000, ']') + " endobj\n");
    struct Case {
        std::string path;
        int32_t result;
        OpenFailure failure;
        std::string message;
    };
    for (const Case &c : {Case{dir.file("missing.pdf"), 1, OpenFailure::notFound, ""},
                          Case{dir.file("garbage.pdf"), 1, OpenFailure::syntaxError, "parse error"},
                          Case{dir.file("deep.pdf"), 2, OpenFailure::stackLimit, "parser stack overflow"},
                          Case{dir.path().string(), 1, OpenFailure::notRegularFile, ""}}) {
        // A new object for each case, so that nothing left by the case before can satisfy the
        // checks.
        pdfDocument document;
        EXPECT_EQ(document.open(c.path.c_str()), c.result) << c.path;
        EXPECT_EQ(document.failure(), c.failure) << c.path;
        EXPECT_EQ(document.parserMessage(), c.message) << c.path;
        EXPECT_FALSE(document.isLocked());
        EXPECT_EQ(document.document(), nullptr);
        EXPECT_EQ(document.getPageCount(), 0);
        EXPECT_EQ(document.getPage(0), nullptr);
    }
}

TEST(pdfDocumentTest, OpeningAnotherFileReplacesTheDocument)
{
    TempDir dir;
    PdfBuilder one;
    one.addPage("");
    one.writeTo(dir.file("one.pdf"));
    PdfBuilder three;
    for (int i = 0; i < 3; ++i)
        three.addPage("");
    three.writeTo(dir.file("three.pdf"));

    pdfDocument document;
    ASSERT_EQ(document.open(dir.file("three.pdf").c_str()), 0);
    EXPECT_EQ(document.failure(), OpenFailure::none);
    EXPECT_EQ(document.getPageCount(), 3);
    EXPECT_NE(document.getPage(2), nullptr);
    ASSERT_EQ(document.open(dir.file("one.pdf").c_str()), 0);
    EXPECT_EQ(document.getPageCount(), 1);
    // Index 1 was valid in the three-page file; a page kept from it would show here.
    EXPECT_EQ(document.getPage(1), nullptr);
    // A failed open drops the document held so far.
    EXPECT_EQ(document.open(dir.file("missing.pdf").c_str()), 1);
    EXPECT_EQ(document.document(), nullptr);
}

TEST(pdfDocumentTest, PasswordReachesTheFileAndLockIsReported)
{
    TempDir dir;
    PdfBuilder locked;
    locked.addPage("");
    locked.encrypt("secret");
    locked.writeTo(dir.file("locked.pdf"));
    pdfDocument document;
    // A missing password is not a failed open: the result is 0, and isLocked has to be asked
    // separately.
    ASSERT_EQ(document.open(dir.file("locked.pdf").c_str()), 0);
    EXPECT_TRUE(document.isLocked());
    ASSERT_EQ(document.open(dir.file("locked.pdf").c_str(), "secret"), 0);
    EXPECT_EQ(document.document()->password, "secret");
}

} // namespace

// Every cross-reference offset off by the same few bytes: no entry matches a
// definition, so the definitions stay on their own, and their filters still
// decode through the document's decoder.
TEST(pdfDocumentTest, FilteredImageOfAFileWithShiftedOffsetsDecodes)
{
    TempDir dir;
    PdfBuilder pdf;
    // 2 x 2 pixels of three 8-bit components need 12 bytes.
    const std::string samples(12, '\x7f');
    const int image =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                      "/BitsPerComponent 8 /Filter /FlateDecode",
                      deflateBytes(samples));
    pdf.addPage("q 2 0 0 2 0 0 cm /Im1 Do Q", "/XObject << /Im1 " + std::to_string(image) + " 0 R >>");
    std::string bytes = pdf.build();
    // Adds a line of blanks after the header, which moves the objects back while the
    // cross-reference table, already written by build, keeps the old offsets.
    bytes.insert(bytes.find('\n') + 1, "       \n");
    const std::string path = dir.file("shifted.pdf");
    writeFile(path, bytes);

    pdfDocument document;
    ASSERT_EQ(document.open(path.c_str()), 0);
    ASSERT_EQ(document.getPageCount(), 1);
    pdfPage *page = document.getPage(0);
    ASSERT_EQ(page->getImageCount(), 1);
    int32_t length = 0;
    const unsigned char *data = page->getImage(0)->getData(length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), static_cast<size_t>(length)), samples);
}
