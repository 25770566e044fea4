#include "extract/pdfDocument.h"

#include "extract/pdfPage.h"
#include "extract/xmlDocument.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

TEST(pdfDocumentTest, FailedOpenHoldsNoDocument)
{
    TempDir dir;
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
    ASSERT_EQ(document.open(dir.file("locked.pdf").c_str()), 0);
    EXPECT_TRUE(document.isLocked());
    ASSERT_EQ(document.open(dir.file("locked.pdf").c_str(), "secret"), 0);
    EXPECT_EQ(document.document()->password, "secret");
}

} // namespace
