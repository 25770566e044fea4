/*
 * Tests that opening a PDF with damaged or missing cross-reference data recovers its objects and
 * trailer from the body. Most tests build a well-formed file, damage its text, open it through
 * openText and then look up known objects and the page tree. Damage that must leave offsets intact
 * replaces text with text of the same length. The last test covers input that holds nothing to
 * recover, where the open must fail and leave no objects behind.
 */
#include "pdf/BodyRepair.h"

#include "filters/FilterDecoder.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXStream.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"
#include "support/XRefStreamBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>

namespace
{

class BodyRepairTest : public ::testing::Test
{
  protected:
    // Returns what open returns; the tests expect 0 for success and 1 for failure.
    int openText(const std::string &text, PDFXFile &file)
    {
        // The counter gives r1.pdf, r2.pdf and so on, so a test that opens several texts does not
        // overwrite an earlier one.
        const std::string path = dir.file("r" + std::to_string(++files) + ".pdf");
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before open reads it. Binary mode keeps the byte offsets true.
        std::ofstream(path, std::ios::binary) << text;
        file.decoder = &FilterDecoder::standard();
        return file.open(path.c_str());
    }

    // The /Pages dictionary the repaired file leads to, or null.
    static PDFXObject *pagesOf(PDFXFile &file)
    {
        PDFXObject *root = file.getTrailerValue("/Root", true);
        if (root == nullptr)
            return nullptr;
        PDFXObject *pages = root->lookup("/Pages");
        // The entry may be a reference or the dictionary itself; a reference is followed by its
        // object number, which gives null if that object was not found.
        return pages != nullptr && pages->type == PDFX_REFERENCE ? file.getObject(pages->number) : pages;
    }

    TempDir dir;
    int files = 0;
};

// A file with a page and a value the tests look for, and where its table starts.
struct Sample {
    std::string text;
    size_t tableAt;
    int value;
};

Sample sample()
{
    PdfBuilder pdf;
    const int value = pdf.addObject("(the value)");
    pdf.addPage("0 0 m");
    Sample s{pdf.build(), 0, value};
    // Filled in after build() has laid out the file. The text before this offset is the body, the
    // rest the table and trailer.
    s.tableAt = static_cast<size_t>(pdf.xrefOffset(0));
    return s;
}

TEST_F(BodyRepairTest, DamagedSectionsAreReadFromTheBody)
{
    const Sample s = sample();
    const std::string body = s.text.substr(0, s.tableAt);
    const std::string tail = s.text.substr(s.tableAt);
    struct Case {
        const char *what;
        std::string text;
    };
    // The body is intact in all four cases, so each one must give the same page tree and value.
    const Case cases[] = {
        {"no table, trailer or end marker (truncated)", body},
        {"garbage appended after the end", s.text + "garbage 12 [\n"},
        {"the table cut in half", body + tail.substr(0, tail.size() / 2)},
        {"a table of nonsense", body + "xref\n0 x\ntrailer << /Root 99 0 R >>\nstartxref\n1\n%%EOF\n"},
    };
    for (const Case &c : cases) {
        PDFXFile file;
        ASSERT_EQ(openText(c.text, file), 0) << c.what;
        // A repaired file has to look like one that opened normally, with no failure or message
        // left over from the first attempt.
        EXPECT_EQ(file.failure, OpenFailure::none) << c.what;
        EXPECT_EQ(file.parserMessage, "") << c.what;
        ASSERT_NE(pagesOf(file), nullptr) << c.what;
        ASSERT_NE(file.getObject(s.value), nullptr) << c.what;
        EXPECT_STREQ(file.getObject(s.value)->getString(), "the value") << c.what;
        EXPECT_EQ(file.getObject(s.value)->file, &file) << c.what;
    }
}

TEST_F(BodyRepairTest, AnUnterminatedObjectDoesNotHideTheNextOne)
{
    PdfBuilder pdf;
    // Neither the array nor the dictionary is closed, so the parser has to give up on object 50
    // and resume at the next header.
    pdf.addRawBody("50 0 obj << /Broken [1 2\n");
    const int after = pdf.addObject("<< /After true >>");
    // A header with no value at all, directly followed by the header of another object.
    pdf.addRawBody("51 0 obj\n");
    const int last = pdf.addObject("(last)");
    pdf.addPage("");
    PDFXFile file;
    ASSERT_EQ(openText(pdf.build(), file), 0);
    ASSERT_NE(file.getObject(after), nullptr);
    EXPECT_NE(file.getObject(after)->lookup("/After"), nullptr);
    EXPECT_STREQ(file.getObject(last)->getString(), "last");
    // The broken object must be absent, not present with half its content.
    EXPECT_EQ(file.getObject(50), nullptr);
    EXPECT_NE(pagesOf(file), nullptr);
}

TEST_F(BodyRepairTest, NewestDefinitionWinsAndTheCatalogStandsInForTheTrailer)
{
    const Sample s = sample();
    // A later definition appended without any section, and no trailer at all.
    std::string text = s.text.substr(0, s.tableAt) + std::to_string(s.value) + " 0 obj (newer) endobj\n";
    PDFXFile file;
    ASSERT_EQ(openText(text, file), 0);
    EXPECT_STREQ(file.getObject(s.value)->getString(), "newer");
    ASSERT_NE(file.getTrailerValue("/Root", false), nullptr);
    EXPECT_NE(pagesOf(file), nullptr);
}

TEST_F(BodyRepairTest, ATrailerWithoutRootIsRepairedWhenTheOpenFindsNoPageTree)
{
    PdfBuilder pdf;
    const int value = pdf.addObject("(v)");
    pdf.addPage("");
    std::string text = pdf.build();
    const size_t root = text.find("/Root");
    // "/Roto" is as long as "/Root", so no offset changes and the table still fits the file; the
    // trailer merely lacks its root.
    text.replace(root, 5, "/Roto");
    PDFXFile file;
    ASSERT_EQ(openText(text, file), 0);
    EXPECT_NE(pagesOf(file), nullptr);
    EXPECT_STREQ(file.getObject(value)->getString(), "v");
    // The trailer's other entries stay.
    EXPECT_NE(file.getTrailerValue("/Size", false), nullptr);
}

TEST_F(BodyRepairTest, ObjectStreamsAndCrossReferenceStreamDictionariesOfTheBody)
{
    XRefStreamBuilder pdf;
    int objstm = 0;
    const std::vector<int> members =
        pdf.addObjectStream({"<< /Type /Pages /Kids [] /Count 0 >>", "(member)"}, &objstm, "", true);
    const int catalog = pdf.addObject("<< /Type /Catalog /Pages " + std::to_string(members[0]) + " 0 R >>");
    pdf.setTrailerEntries("/Root " + std::to_string(catalog) + " 0 R /Marker (xref stream)");
    // The replacement below keeps the length, so nothing moves. The widths now add up to 1 + 9 + 2
    // = 12 bytes per entry instead of 1 + 4 + 2 = 7, so the stored entries no longer divide as
    // written.
    std::string text = pdf.build();
    // The startxref points nowhere and the section's widths are broken.
    text.replace(text.find("/W [1 4 2]"), 10, "/W [1 9 2]");
    PDFXFile file;
    ASSERT_EQ(openText(text, file), 0);
    EXPECT_NE(pagesOf(file), nullptr);
    // The marker was set through the trailer entries, so finding it shows that the stream's
    // dictionary serves as trailer even though its table is unusable.
    EXPECT_STREQ(file.getTrailerValue("/Marker", true)->getString(), "xref stream");
    ASSERT_NE(file.getObject(members[1]), nullptr);
    EXPECT_STREQ(file.getObject(members[1])->getString(), "member");
    EXPECT_TRUE(file.getObject(members[1])->inObjectStream);
}

TEST_F(BodyRepairTest, TheCatalogIsSoughtInObjectStreamsWhenTheBodyHasNone)
{
    XRefStreamBuilder pdf;
    // Reserved first, because the catalog's text needs this number before the /Pages object is
    // defined.
    const int pages = pdf.reserve();
    const std::vector<int> members = pdf.addObjectStream(
        {"(first)", "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>"}, nullptr, "", true);
    pdf.setObject(pages, "<< /Type /Pages /Kids [] /Count 0 >>");
    pdf.setTrailerEntries("/Root " + std::to_string(members[1]) + " 0 R");
    std::string text = pdf.build();
    // Cut off before the cross-reference stream.
    text.resize(static_cast<size_t>(pdf.xrefOffset(0)));
    PDFXFile file;
    ASSERT_EQ(openText(text, file), 0);
    // Compares pointers: the root must be the very object that a lookup by number gives.
    EXPECT_EQ(file.getTrailerValue("/Root", true), file.getObject(members[1]));
    EXPECT_NE(pagesOf(file), nullptr);
    EXPECT_STREQ(file.getObject(members[0])->getString(), "first");
}

// Files that no repair helps fail as before, at once and within bounded memory.
TEST_F(BodyRepairTest, HopelessFilesFailCleanly)
{
    // The fixed seed gives the same noise on every run.
    std::mt19937 random(7);
    std::string noise = "%PDF-1.4\n";
    for (int i = 0; i < 200000; ++i)
        noise.push_back(static_cast<char>(random()));
    std::string keywords = "%PDF-1.4\n";
    // 100000 headers without a value or an end, over the numbers 0 to 4999, so each number turns
    // up 20 times.
    for (int i = 0; i < 100000; ++i)
        keywords += std::to_string(i % 5000) + " 0 obj ";
    std::string headers = "%PDF-1.4\n";
    // The keyword alone, with no object number in front of it.
    for (int i = 0; i < 100000; ++i)
        headers += "obj ";
    for (const std::string *text : {&noise, &keywords, &headers}) {
        const auto started = std::chrono::steady_clock::now();
        PDFXFile file;
        EXPECT_EQ(openText(*text, file), 1);
        EXPECT_EQ(file.failure, OpenFailure::syntaxError);
        EXPECT_EQ(file.parserMessage, "parse error");
        EXPECT_EQ(file.objects.count(), 0);
        // A generous limit, meant to catch a scan whose cost grows much faster than the file; the
        // time includes writing the file.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    }
}

} // namespace
