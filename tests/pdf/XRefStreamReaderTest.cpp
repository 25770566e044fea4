/*
 * Builds small PDF files whose cross-reference data sits in streams, writes them to a temporary
 * folder through openText(), opens them with PDFXFile and checks the trailers, entries and objects
 * that come out. XRefStreamBuilder makes the well-formed files. The others are put together by
 * hand, so that a test can choose each row, /Index run and /Prev itself. In those, every offset is
 * text.size() taken just before the object is appended, so text must not be inserted ahead of a
 * recorded offset. The trailers list runs from the newest section, at index 0, to the oldest.
 */
#include "pdf/XRefStreamReader.h"

#include "filters/FilterDecoder.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXStream.h"
#include "pdf/PDFXString.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"
#include "support/XRefStreamBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{

class XRefStreamTest : public ::testing::Test
{
  protected:
    // Returns what PDFXFile::open() returns, 0 being the success the tests expect. The caller owns
    // the file object, so it can look at the objects after the call.
    int openText(const std::string &text, PDFXFile &file)
    {
        // The counter gives each file of a test its own name (x1.pdf, x2.pdf), so a later case
        // does not overwrite a file that an earlier PDFXFile was opened on.
        const std::string path = dir.file("x" + std::to_string(++files) + ".pdf");
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before open() reads it. Binary mode keeps the byte offsets exact.
        std::ofstream(path, std::ios::binary) << text;
        // The decoder has to be set before open(), because opening already reads the
        // cross-reference stream, and that may be deflated.
        file.decoder = &FilterDecoder::standard();
        return file.open(path.c_str());
    }

    TempDir dir;
    // Starts again at 0 for each test, since GoogleTest creates a new fixture object for each one.
    int files = 0;
};

// What each row of the entry format gives: widths (a missing type field
// means type 1, a missing generation 0), entry types 0, 1 and 2, an unknown
// type (a null reference), and a compressed stream.
TEST_F(XRefStreamTest, EntriesOfEveryWidthAndType)
{
    struct Case {
        const char *what;
        // The byte widths of the three fields of a row, as in /W: type, then offset or object
        // stream number, then generation or index. A width of 0 leaves the field out.
        std::array<int, 3> widths;
        bool deflate;
    };
    const Case cases[] = {
        {"1 4 2", {1, 4, 2}, false},         {"1 2 1", {1, 2, 1}, false},
        {"1 8 2", {1, 8, 2}, false},         {"0 4 0 (type 1, generation 0)", {0, 4, 0}, false},
        {"1 3 1 deflated", {1, 3, 1}, true},
    };
    for (const Case &c : cases) {
        XRefStreamBuilder pdf;
        const int a = pdf.addObject("<< /Kind /A >>");
        const int b = pdf.addObject("(bee)");
        // The /Root reference and the direct /Custom string let the test read back one trailer
        // value of each sort.
        pdf.setTrailerEntries("/Root " + std::to_string(a) + " 0 R /Custom (t)");
        XRefStreamBuilder::Section section;
        section.widths = c.widths;
        section.deflate = c.deflate;
        pdf.endRevision(section);
        PDFXFile file;
        ASSERT_EQ(openText(pdf.build(), file), 0) << c.what;
        ASSERT_EQ(file.trailers.count(), 1) << c.what;
        ASSERT_NE(file.trailers.at(0)->xref, nullptr) << c.what;
        EXPECT_EQ(file.trailers.at(0)->xref->offset, pdf.xrefOffset(0)) << c.what;
        // Compares pointers: the value must be the very object that getObject() hands out for the
        // number, not a second copy of it.
        EXPECT_EQ(file.getTrailerValue("/Root", true), file.getObject(a)) << c.what;
        EXPECT_STREQ(file.getTrailerValue("/Custom", true)->getString(), "t") << c.what;
        ASSERT_NE(file.getObject(b), nullptr) << c.what;
        EXPECT_EQ(file.getObject(b)->file, &file) << c.what;
        EXPECT_STREQ(file.getObject(b)->getString(), "bee") << c.what;
        // Without a type field each row counts as type 1, so such a section cannot express a free
        // entry and object 0 is not checked there.
        if (c.widths[0] != 0) {
            const PDFXXRef *free = file.trailers.at(0)->xref->at(0);
            ASSERT_NE(free, nullptr) << c.what;
            EXPECT_EQ(free->kind, PDFXREF_FREE) << c.what;
        }
    }
}

// Hand-written rows test how /Index runs map rows to object numbers, and what becomes of a number
// whose row is unknown or absent.
TEST_F(XRefStreamTest, RawSectionsIndexUnknownTypesAndShortData)
{
    // Objects 1 and 2 in the body; the stream lists them in two /Index runs,
    // with an unknown type for 3 and a last run longer than the data.
    std::string text = "%PDF-1.5\n";
    const size_t one = text.size();
    text += "1 0 obj (one) endobj\n";
    const size_t two = text.size();
    text += "2 0 obj (two) endobj\n";
    const size_t three = text.size();
    text += "3 0 obj (three) endobj\n";
    // A row is 1 + 4 + 1 = 6 bytes, so the three rows below make 18 bytes of stream data.
    const std::array<int, 3> w{1, 4, 1};
    // Row order follows the /Index runs, not the object numbers: the first run takes the rows for
    // 2 and 3, the second starts with the row for 1.
    const std::string entries = XRefStreamBuilder::entry(w, 1, two, 0) +
                                XRefStreamBuilder::entry(w, 7, three, 0) +
                                XRefStreamBuilder::entry(w, 1, one, 0);
    // The section's own offset, needed for startxref, must be taken before its object is appended.
    const size_t xref = text.size();
    // /Index [2 2 1 5] means two rows from object 2, then five from object 1. The second run asks
    // for objects 1 to 5, but a single row is left, so the data ends after object 1.
    text += "4 0 obj << /Type /XRef /W [1 4 1] /Size 4 /Index [2 2 1 5] /Length " +
            std::to_string(entries.size()) + " >>\nstream\n" + entries + "\nendstream\nendobj\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    PDFXFile file;
    ASSERT_EQ(openText(text, file), 0);
    const PDFXXRefTable &table = *file.trailers.at(0)->xref;
    // The second run also covers object 2, for which no row is left. The offset from the first run
    // must survive that.
    EXPECT_EQ(table.at(2)->offset, static_cast<int32_t>(two));
    EXPECT_EQ(table.at(3), nullptr); // unknown type: a null reference
    EXPECT_EQ(table.at(1)->offset, static_cast<int32_t>(one));
    EXPECT_EQ(table.at(4), nullptr); // the data ended
    EXPECT_EQ(file.getObject(1)->file, &file);
    // getObject() still returns an object for number 3, but with no file set: the body in the text
    // is not found by scanning for it.
    EXPECT_EQ(file.getObject(3)->file, nullptr); // no entry points at it
}

// A chain of two stream revisions, a hybrid file whose /XRefStm fills the
// entries its table leaves free, and a stream revision after a classic one.
TEST_F(XRefStreamTest, RevisionsAndHybridFiles)
{
    {
        XRefStreamBuilder pdf;
        const int n = pdf.addObject("(old)");
        pdf.setTrailerEntries("/Rev 1");
        // Closes the first revision, so that the setObject() below writes a second version of the
        // object instead of changing the first. The second revision is closed by build() alone,
        // and two trailers are expected.
        pdf.endRevision();
        pdf.setObject(n, "(new)");
        pdf.setTrailerEntries("/Rev 2");
        PDFXFile file;
        ASSERT_EQ(openText(pdf.build(), file), 0);
        ASSERT_EQ(file.trailers.count(), 2);
        // The two indexes run in opposite directions: trailer 0 is the newest section, while
        // xrefOffset() counts revisions in the order they were written, so 1 is the second one.
        EXPECT_EQ(file.trailers.at(0)->xref->offset, pdf.xrefOffset(1));
        EXPECT_DOUBLE_EQ(file.getTrailerValue("/Rev", true)->getNumber(), 2.0);
        EXPECT_STREQ(file.getObject(n)->getString(), "new");
        // The older version stays reachable from the newer one through nextRevision.
        ASSERT_NE(file.getObject(n)->nextRevision, nullptr);
        EXPECT_STREQ(file.getObject(n)->nextRevision->getString(), "old");
    }
    {
        // Hybrid: object 2 is free in the table and in an object stream per the stream.
        std::string text = "%PDF-1.5\n";
        const size_t one = text.size();
        text += "1 0 obj << /Type /Catalog >> endobj\n";
        // An object stream begins with pairs of object number and offset. Here "2 0 " says that
        // object 2 starts at offset 0 of the data after the header, and those 4 bytes are the
        // /First value below.
        const std::string members = "2 0 (compressed)";
        const size_t objstm = text.size();
        text += "3 0 obj << /Type /ObjStm /N 1 /First 4 /Length " + std::to_string(members.size()) +
                " >>\nstream\n" + members + "\nendstream\nendobj\n";
        const std::array<int, 3> w{1, 2, 1};
        // In a type 2 row the second field is the number of the object stream, 3, and the third is
        // the index within it, 0.
        const std::string entries = XRefStreamBuilder::entry(w, 2, 3, 0);
        const size_t xrefStm = text.size();
        // /Index [2 1] makes the single row describe object 2, the one that the classic table
        // lists as free.
        text += "4 0 obj << /Type /XRef /W [1 2 1] /Size 5 /Index [2 1] /Length " +
                std::to_string(entries.size()) + " >>\nstream\n" + entries + "\nendstream\nendobj\n";
        // A classic table line is exactly 20 bytes: 10 digits, a space, 5 digits, a space, the
        // letter, a space and a newline. With the closing zero it fits in 32.
        char line[4][32];
        std::snprintf(line[0], 32, "%010d 65535 f \n", 0);
        std::snprintf(line[1], 32, "%010zu 00000 n \n", one);
        std::snprintf(line[2], 32, "%010d 00000 f \n", 0);
        std::snprintf(line[3], 32, "%010zu 00000 n \n", objstm);
        const size_t xref = text.size();
        // startxref names the classic table, and the stream is reached through /XRefStm alone. The
        // table covers objects 0 to 3 and leaves out the stream's own object 4.
        text += std::string("xref\n0 4\n") + line[0] + line[1] + line[2] + line[3] +
                "trailer << /Size 5 /Root 1 0 R /XRefStm " + std::to_string(xrefStm) + " >>\nstartxref\n" +
                std::to_string(xref) + "\n%%EOF\n";
        PDFXFile file;
        ASSERT_EQ(openText(text, file), 0);
        const PDFXObject *compressed = file.getObject(2);
        ASSERT_NE(compressed, nullptr);
        EXPECT_STREQ(const_cast<PDFXObject *>(compressed)->getString(), "compressed");
        // Shows that the object came from the object stream and not from a body of its own in the
        // file.
        EXPECT_TRUE(compressed->inObjectStream);
        EXPECT_EQ(file.getObject(1)->file, &file);
    }
    {
        PdfBuilder classic("1.5");
        const int n = classic.addObject("(classic)");
        classic.setTrailerEntries("/Rev 1");
        // build() has to run before xrefOffset(), which reports the offsets recorded by the last
        // build.
        std::string text = classic.build();
        const size_t classicXref = static_cast<size_t>(classic.xrefOffset(0));
        // The update is appended behind the complete classic file, so the offsets inside that file
        // stay valid.
        const size_t update = text.size();
        text += std::to_string(n) + " 0 obj (updated) endobj\n";
        const std::array<int, 3> w{1, 4, 1};
        const std::string entries = XRefStreamBuilder::entry(w, 1, update, 0);
        const size_t xref = text.size();
        // /Prev links the new stream to the classic table. The section lists just the updated
        // object, and everything else has to come from the older table.
        text += "9 0 obj << /Type /XRef /W [1 4 1] /Size 10 /Index [" + std::to_string(n) + " 1] /Prev " +
                std::to_string(classicXref) + " /Rev 2 /Length " + std::to_string(entries.size()) +
                " >>\nstream\n" + entries + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) +
                "\n%%EOF\n";
        PDFXFile file;
        ASSERT_EQ(openText(text, file), 0);
        EXPECT_DOUBLE_EQ(file.getTrailerValue("/Rev", true)->getNumber(), 2.0);
        EXPECT_STREQ(file.getObject(n)->getString(), "updated");
        EXPECT_STREQ(file.getObject(n)->nextRevision->getString(), "classic");
    }
}

// Damaged sections end in a clear result, fast: the section is unreadable
// (no trailer values) or its bad entries are skipped.
TEST_F(XRefStreamTest, BadSectionsAreRejectedOrBounded)
{
    // The widths are text because they go into /W unchanged, even when malformed. An empty extra
    // selects a normal /Size and /Index, and readable tells whether trailer values should be
    // found.
    struct Case {
        const char *what;
        std::string widths;
        std::string extra;
        bool readable;
    };
    // The two readable cases carry numbers far beyond the data. The second asks for objects
    // 8388600 to 8388699, although /Size is 2 and one row is stored.
    const Case cases[] = {
        {"width over 8", "[1 9 1]", "", false},
        {"negative width", "[1 -4 1]", "", false},
        {"two widths", "[1 4]", "", false},
        {"all widths zero", "[0 0 0]", "", false},
        {"huge /Size", "[1 4 1]", "/Size 999999999999", true},
        {"/Index past /Size and the stored range", "[1 4 1]", "/Size 2 /Index [8388600 100]", true},
    };
    for (const Case &c : cases) {
        std::string text = "%PDF-1.5\n";
        const size_t one = text.size();
        text += "1 0 obj (one) endobj\n";
        // The row is always encoded with widths 1, 4 and 1, whatever /W claims, so a bad /W is the
        // one thing wrong in the first four cases.
        const std::string entries = XRefStreamBuilder::entry({1, 4, 1}, 1, one, 0);
        const size_t xref = text.size();
        std::string extra = c.extra.empty() ? "/Size 2 /Index [1 1]" : c.extra;
        text += "2 0 obj << /Type /XRef /W " + c.widths + " " + extra + " /Root 1 0 R /Length " +
                std::to_string(entries.size()) + " >>\nstream\n" + entries +
                "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        // The clock starts before open(), so the limit covers reading the section. The 20 seconds
        // are generous for a slow machine, yet a loop over a /Size of 999999999999 would exceed
        // them.
        const auto started = std::chrono::steady_clock::now();
        PDFXFile file;
        // open() is expected to return 0 even for an unreadable section. The damage shows in the
        // missing /Root instead.
        ASSERT_EQ(openText(text, file), 0) << c.what;
        EXPECT_EQ(file.getTrailerValue("/Root", false) != nullptr, c.readable) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.what;
    }
}

// A section that only a /Prev names, with no startxref after it (the main
// section of a linearized file), is read as a revision of its own.
TEST_F(XRefStreamTest, ASectionNamedOnlyByPrevIsRead)
{
    const std::array<int, 3> w{1, 4, 1};
    std::string text = "%PDF-1.5\n";
    const size_t one = text.size();
    text += "1 0 obj (older section) endobj\n";
    // The offset of the older section, which the newer one names in /Prev. That section is also
    // object 2 and lists itself in its second row.
    const size_t main = text.size();
    const std::string mainEntries =
        XRefStreamBuilder::entry(w, 1, one, 0) + XRefStreamBuilder::entry(w, 1, main, 0);
    text += "2 0 obj << /Type /XRef /W [1 4 1] /Size 3 /Index [1 2] /Root 1 0 R /Length " +
            std::to_string(mainEntries.size()) + " >>\nstream\n" + mainEntries + "\nendstream\nendobj\n";
    const size_t three = text.size();
    text += "3 0 obj (newer section) endobj\n";
    const size_t first = text.size();
    const std::string entries =
        XRefStreamBuilder::entry(w, 1, three, 0) + XRefStreamBuilder::entry(w, 1, first, 0);
    // This section has no /Root, so the lookup at the end of the test has to go on to the older
    // trailer.
    text += "4 0 obj << /Type /XRef /W [1 4 1] /Size 5 /Index [3 2] /Prev " + std::to_string(main) +
            " /Length " + std::to_string(entries.size()) + " >>\nstream\n" + entries +
            "\nendstream\nendobj\nstartxref\n" + std::to_string(first) + "\n%%EOF\n";
    PDFXFile file;
    ASSERT_EQ(openText(text, file), 0);
    ASSERT_EQ(file.trailers.count(), 2);
    EXPECT_EQ(file.trailers.at(0)->xref->offset, static_cast<int64_t>(first));
    EXPECT_EQ(file.trailers.at(1)->xref->offset, static_cast<int64_t>(main));
    // Object 1 is listed in the older section alone and object 3 in the newer one alone, so both
    // must have been read.
    EXPECT_EQ(file.getObject(1)->file, &file);
    EXPECT_EQ(file.getObject(3)->file, &file);
    EXPECT_EQ(file.getTrailerValue("/Root", true), file.getObject(1));
}

// A wrong startxref must not lose the file: the reader is expected to find the cross-reference
// stream by itself.
TEST_F(XRefStreamTest, StartxrefOffTheStreamFallsBackToTheLastStreamBeforeIt)
{
    XRefStreamBuilder pdf;
    const int n = pdf.addObject("(value)");
    pdf.setTrailerEntries("/Root " + std::to_string(n) + " 0 R");
    std::string text = pdf.build();
    const std::string marker = "startxref\n" + std::to_string(pdf.xrefOffset(0));
    // Offset 3 is near the start of the file and not at the stream. If the marker were missing,
    // rfind() would give npos and replace() would throw, so the test cannot pass on an unchanged
    // file.
    text.replace(text.rfind(marker), marker.size(), "startxref\n3");
    PDFXFile file;
    ASSERT_EQ(openText(text, file), 0);
    EXPECT_EQ(file.getTrailerValue("/Root", true), file.getObject(n));
}

} // namespace
