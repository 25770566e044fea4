/*
 * Builds small PDF files in memory, writes them to a temporary folder, opens them and checks how
 * objects packed in object streams are read. The tests watch three things from outside: whether a
 * number is still pending, whether its slot in the object table is filled, and whether the stream
 * holds decoded bytes. Asking for an object changes all three, so the order of the calls and
 * checks matters. Some files come from the builder; others are put together by hand where a test
 * needs a particular revision or a broken stream.
 */
#include "pdf/ObjectStreams.h"

#include "filters/FilterDecoder.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXStream.h"
#include "support/TempDir.h"
#include "support/XRefStreamBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Googletest makes a new fixture for each test, so the folder and the file count start afresh
// every time.
class ObjectStreamsTest : public ::testing::Test
{
  protected:
    int openText(const std::string &text, PDFXFile &file)
    {
        // The count gives each file its own name, o1.pdf, then o2.pdf, so a test that opens
        // several never overwrites an earlier one.
        const std::string path = dir.file("o" + std::to_string(++files) + ".pdf");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened for reading. Binary mode keeps the bytes as built, since
        // the cross-reference offsets count them exactly.
        std::ofstream(path, std::ios::binary) << text;
        // The decoder is set before open, as some of the test files contain deflated streams.
        file.decoder = &FilterDecoder::standard();
        return file.open(path.c_str());
    }

    TempDir dir;
    int files = 0;
};

TEST_F(ObjectStreamsTest, MembersAreReadOneByOneOnDemandAndTheBytesReleasedAfterTheLast)
{
    // Plain and deflated streams must behave alike: uncompressed data is also held only between
    // the first and the last member read.
    for (const bool deflate : {false, true}) {
        XRefStreamBuilder pdf;
        const int pages = pdf.addObject("<< /Type /Pages /Kids [] /Count 0 >>");
        const int catalog = pdf.addObject("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
        int objstm = 0;
        const std::vector<int> members =
            pdf.addObjectStream({"<< /Type /Info /Of (the stream) >>", "[1 2 (three) /Four]", "(five)", "6"},
                                &objstm, "", deflate);
        pdf.setTrailerEntries("/Root " + std::to_string(catalog) + " 0 R /Info " +
                              std::to_string(members[0]) + " 0 R");
        PDFXFile file;
        ASSERT_EQ(openText(pdf.build(), file), 0);
        ASSERT_NE(file.objectStreams, nullptr);
        // Fetching the stream object itself must not decode it, which the next check relies on.
        const auto *stream = static_cast<const PDFXStream *>(file.getObject(objstm));
        ASSERT_NE(stream, nullptr);
        // Nothing is decoded before an object is asked for.
        EXPECT_EQ(stream->streamData->data, nullptr);
        EXPECT_TRUE(file.objectStreams->isPending(members[2]));

        // The trailer's /Info refers to the first member, so this lookup causes the first
        // decoding.
        PDFXObject *info = file.getTrailerValue("/Info", true);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->lookup("/Of")->getString(), "the stream");
        // Only the object asked for is built; the bytes stay for the others,
        // and the table already covers every member's number.
        EXPECT_FALSE(file.objectStreams->isPending(members[0]));
        EXPECT_TRUE(file.objectStreams->isPending(members[2]));
        // The slot is read directly because getObject would build the member and spoil the check.
        EXPECT_EQ(file.objects.items[members[2]], nullptr);
        EXPECT_GE(file.objects.last, members[3]);
        EXPECT_NE(stream->streamData->data, nullptr);
        PDFXObject *array = file.getObject(members[1]);
        ASSERT_NE(array, nullptr);
        ASSERT_EQ(array->type, PDFX_ARRAY);
        EXPECT_STREQ(static_cast<PDFXArray *>(array)->items.at(2)->getString(), "three");
        EXPECT_STREQ(file.getObject(members[2])->getString(), "five");
        EXPECT_NE(stream->streamData->data, nullptr);
        // This is the fourth of four members, so nothing is left that needs the bytes.
        EXPECT_DOUBLE_EQ(file.getObject(members[3])->getNumber(), 6.0);
        // The last member read releases the bytes.
        EXPECT_EQ(stream->streamData->data, nullptr);
        for (const int n : members) {
            EXPECT_FALSE(file.objectStreams->isPending(n));
            const PDFXObject *member = file.getObject(n);
            // A member's text has no "n 0 obj" header of its own, so its number and file have to
            // come from the reader.
            EXPECT_EQ(member->number, n);
            EXPECT_EQ(member->file, &file);
            EXPECT_TRUE(member->inObjectStream);
        }
    }
}

// Past the budget the bytes of the stream used longest ago are given up and
// decoded again when one of its objects is asked for; a stream decoded for the
// eighth time is read whole.
TEST_F(ObjectStreamsTest, AStreamDecodedAgainAndAgainIsReadWhole)
{
    XRefStreamBuilder pdf;
    const int pages = pdf.addObject("<< /Type /Pages /Kids [] /Count 0 >>");
    const int catalog = pdf.addObject("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    std::vector<std::string> bodiesA;
    std::vector<std::string> bodiesB;
    for (int i = 0; i < 10; ++i) {
        // Each body is a literal string such as "(a3)". The checks below compare with substr(1,
        // 2), which drops the parentheses and leaves "a3".
        bodiesA.push_back("(a" + std::to_string(i) + ")");
        bodiesB.push_back("(b" + std::to_string(i) + ")");
    }
    int first = 0;
    int second = 0;
    const std::vector<int> a = pdf.addObjectStream(bodiesA, &first, "", true);
    const std::vector<int> b = pdf.addObjectStream(bodiesB, &second, "", true);
    pdf.setTrailerEntries("/Root " + std::to_string(catalog) + " 0 R");
    PDFXFile file;
    ASSERT_EQ(openText(pdf.build(), file), 0);
    ASSERT_NE(file.objectStreams, nullptr);
    // One byte is less than either stream decodes to, so the two can never be held together. The
    // stream in use is still kept, as the checks in the loop show.
    file.objectStreams->heldBytesBudget = 1;
    const auto *streamA = static_cast<const PDFXStream *>(file.getObject(first));
    const auto *streamB = static_cast<const PDFXStream *>(file.getObject(second));
    ASSERT_NE(streamA, nullptr);
    ASSERT_NE(streamB, nullptr);

    // Asked for in turn, each stream takes the other's place.
    for (int i = 0; i < 7; ++i) {
        // In round i this decodes A for the (i + 1)th time, because B pushed its bytes out in the
        // round before. The seven rounds therefore use up seven decodings and leave a[7] to a[9]
        // unread.
        EXPECT_STREQ(file.getObject(a[i])->getString(), bodiesA[i].substr(1, 2).c_str());
        EXPECT_NE(streamA->streamData->data, nullptr);
        EXPECT_STREQ(file.getObject(b[i])->getString(), bodiesB[i].substr(1, 2).c_str());
        EXPECT_EQ(streamA->streamData->data, nullptr);
        EXPECT_NE(streamB->streamData->data, nullptr);
        EXPECT_TRUE(file.objectStreams->isPending(a[i + 1]));
        EXPECT_EQ(file.objects.items[a[i + 1]], nullptr);
    }
    // The eighth decoding of A builds all that is left of it at once.
    EXPECT_STREQ(file.getObject(a[7])->getString(), "a7");
    for (int i = 8; i < 10; ++i) {
        EXPECT_FALSE(file.objectStreams->isPending(a[i]));
        // Only a[7] was asked for, so a filled slot here shows that the same decoding built the
        // rest.
        ASSERT_NE(file.objects.items[a[i]], nullptr);
        EXPECT_STREQ(file.objects.items[a[i]]->getString(), bodiesA[i].substr(1, 2).c_str());
    }
    // A has no pending members left and drops its bytes at once. B, decoded only seven times,
    // keeps its bytes and its pending members.
    EXPECT_EQ(streamA->streamData->data, nullptr);
    EXPECT_NE(streamB->streamData->data, nullptr);
    EXPECT_TRUE(file.objectStreams->isPending(b[7]));
}

TEST_F(ObjectStreamsTest, ACompressedRedefinitionIsCurrentWithTheOldOneBehind)
{
    XRefStreamBuilder pdf;
    const int n = pdf.addObject("(from the body)");
    pdf.endRevision();
    // The next revision stores a new definition of n in an object stream.
    std::string text = pdf.text();
    // The data is one header pair, the number n and the offset 0, followed by the object. The pair
    // takes the digits of n plus three characters, so for a one-digit n /First is 4.
    const std::string members = std::to_string(n) + " 0 (from the stream)";
    // The offset is taken before the object is appended, so it points at its first byte.
    const size_t objstm = text.size();
    const int streamNumber = 10;
    text += std::to_string(streamNumber) + " 0 obj << /Type /ObjStm /N 1 /First " +
            std::to_string(std::to_string(n).size() + 3) + " /Length " + std::to_string(members.size()) +
            " >>\nstream\n" + members + "\nendstream\nendobj\n";
    const std::array<int, 3> w{1, 4, 2};
    // Each entry has 1 + 4 + 2 = 7 bytes. Type 2 places n in stream 10 at index 0, and type 1
    // gives the file offset of stream 10. The order must match /Index, which lists n first and
    // then 10.
    const std::string entries =
        XRefStreamBuilder::entry(w, 2, streamNumber, 0) + XRefStreamBuilder::entry(w, 1, objstm, 0);
    const size_t xref = text.size();
    // /Prev leads to the first revision's table, without which the old definition of n would not
    // be found.
    text += "11 0 obj << /Type /XRef /W [1 4 2] /Size 12 /Index [" + std::to_string(n) + " 1 10 1] /Prev " +
            std::to_string(pdf.xrefOffset(0)) + " /Length " + std::to_string(entries.size()) +
            " >>\nstream\n" + entries + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) +
            "\n%%EOF\n";
    PDFXFile file;
    ASSERT_EQ(openText(text, file), 0);
    PDFXObject *current = file.getObject(n);
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(current->getString(), "from the stream");
    // The older definition stays reachable through nextRevision, so the chain runs from newest to
    // oldest.
    ASSERT_NE(current->nextRevision, nullptr);
    EXPECT_STREQ(current->nextRevision->getString(), "from the body");
}

// Broken object streams: the objects are unreadable, nothing else is harmed,
// and every case ends at once.
TEST_F(ObjectStreamsTest, BrokenStreamsLeaveTheirObjectsUnreadable)
{
    struct Case {
        const char *what;
        std::string dictionary; // entries of the object stream (number 2)
        std::string data;
        int streamOfMember; // the object stream entry of member 1 names
        bool readable = false;
    };
    // In "1 0 (x)" the header "1 0 " fills four bytes, so /First 4 with offset 0 reaches "(x)".
    // With offset 90 the object would start at byte 94 of 8. The huge /N has just one pair behind
    // it, which still counts. In the last case the header lists 5 instead of 1, and /Extends leads
    // back to the same stream.
    const Case cases[] = {
        {"/First past the data", "/N 1 /First 500", "1 0 (x)", 2},
        {"offset past the data", "/N 1 /First 4", "1 90 (x)", 2},
        {"/N past the header (the pairs there are read)", "/N 1000000000 /First 4", "1 0 (x)", 2, true},
        {"member that is a stream", "/N 1 /First 4", "1 0 << /Length 2 >> stream\nab\nendstream", 2},
        {"member with a syntax error", "/N 1 /First 4", "1 0 << /A ]", 2},
        {"no /N", "/First 4", "1 0 (x)", 2},
        {"the entry names a number that is no stream", "/N 1 /First 4", "1 0 (x)", 3},
        {"the stream is itself compressed", "/N 1 /First 4", "1 0 (x)", 1},
        {"extends itself", "/N 1 /First 4 /Extends 2 0 R", "5 0 (x)", 2},
    };
    for (const Case &c : cases) {
        std::string text = "%PDF-1.5\n";
        const size_t objstm = text.size();
        text += "2 0 obj << /Type /ObjStm " + c.dictionary + " /Length " + std::to_string(c.data.size()) +
                " >>\nstream\n" + c.data + "\nendstream\nendobj\n";
        const size_t three = text.size();
        text += "3 0 obj (plain) endobj\n";
        const std::array<int, 3> w{1, 4, 2};
        // The entries stand for objects 1, 2 and 3 in this order, as /Index [1 3] means three
        // numbers starting at 1.
        const std::string entries =
            XRefStreamBuilder::entry(w, 2, static_cast<uint64_t>(c.streamOfMember), 0) +
            XRefStreamBuilder::entry(w, 1, objstm, 0) + XRefStreamBuilder::entry(w, 1, three, 0);
        const size_t xref = text.size();
        text += "4 0 obj << /Type /XRef /W [1 4 2] /Size 5 /Index [1 3] /Length " +
                std::to_string(entries.size()) + " >>\nstream\n" + entries +
                "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        // The clock starts before the file is opened, so the limit covers opening as well as the
        // lookups.
        const auto started = std::chrono::steady_clock::now();
        PDFXFile file;
        ASSERT_EQ(openText(text, file), 0) << c.what;
        EXPECT_EQ(file.getObject(1) != nullptr, c.readable) << c.what;
        // The second request must give the same answer as the first, also after a failed read.
        EXPECT_EQ(file.getObject(1) != nullptr, c.readable) << c.what;
        EXPECT_STREQ(file.getObject(3)->getString(), "plain") << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.what;
    }
}

} // namespace

// A stream whose /Length is an object kept in an object stream: the length is
// known once object streams can be read, and it, not the scanned extent, bounds
// the stream's bytes.
TEST_F(ObjectStreamsTest, StreamLengthKeptInAnObjectStreamBoundsTheStream)
{
    XRefStreamBuilder pdf;
    const int pages = pdf.addObject("<< /Type /Pages /Kids [] /Count 0 >>");
    const int catalog = pdf.addObject("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    // The member is the bare number 5, while seven bytes stand before endstream. A reader that
    // went by the scanned extent would return "HELLOxx".
    const std::vector<int> members = pdf.addObjectStream({"5"});
    const int stream = pdf.reserve();
    pdf.setObject(stream, "<< /Length " + std::to_string(members[0]) + " 0 R >>\nstream\nHELLOxx\nendstream");
    pdf.setTrailerEntries("/Root " + std::to_string(catalog) + " 0 R");
    PDFXFile file;
    ASSERT_EQ(openText(pdf.build(), file), 0);
    auto *data = static_cast<PDFXStream *>(file.getObject(stream));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->type, PDFX_STREAM);
    const unsigned char *bytes = data->getDecodedData();
    ASSERT_NE(bytes, nullptr);
    // The text is built with the reported length, so extra bytes would show up in the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes), data->getDecodedLength()), "HELLO");
}
