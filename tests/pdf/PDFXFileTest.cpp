/*
 * Checks PDFXFile::open and what it does after the parse: trailers are ordered along /Prev from
 * the newest, the definitions of a number are linked newest first and tied to the file, and stream
 * lengths are settled. The fixture's tests mainly build files with PdfBuilder, open them from a
 * temporary directory and compare positions with those the builder reports. The closing test calls
 * orderTrailers and then linkRevisions directly on random texts and compares them with a slow
 * search over a second parse. That order matters, because linking asks the tables in trailer
 * order.
 */
#include "pdf/PDFXFile.h"

#include "pdf/PDFLexer.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXStream.h"
#include "pdf/ParseContext.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The directory and the file counter belong to the fixture, and GoogleTest makes a new fixture for
// each test, so tests share no files.
class PDFXFileTest : public ::testing::Test
{
  protected:
    // Writes the builder's file and opens it; returns open's result.
    int openBuilt(PdfBuilder &pdf, PDFXFile &file)
    {
        // The counter gives every call its own name, so a second build in the same test does not
        // overwrite a file that is still open.
        const std::string path = dir.file("test" + std::to_string(++files) + ".pdf");
        pdf.writeTo(path);
        return file.open(path.c_str());
    }

    // The definitions of number from the current one back: their offsets.
    static std::vector<int32_t> chainOffsets(const PDFXFile &file, int number)
    {
        std::vector<int32_t> offsets;
        // After open, getObject gives the current definition and nextRevision leads to the older
        // ones. The walk ends only because no definition is linked twice.
        for (const PDFXObject *o = file.getObject(number); o != nullptr; o = o->nextRevision.get())
            offsets.push_back(o->offset);
        return offsets;
    }

    TempDir dir;
    int files = 0;
};

TEST_F(PDFXFileTest, OneRevisionLinksEveryObjectToTheFile)
{
    PdfBuilder pdf("1.5");
    const int a = pdf.addObject("<< /Kind /A >>");
    const int b = pdf.addObject("42");
    pdf.addPage("0 0 m");
    // Built here for its size, which the scan has to reach exactly.
    const std::string bytes = pdf.build();

    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    EXPECT_DOUBLE_EQ(file.version, 1.5);
    EXPECT_EQ(file.scannedSize, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(file.trailers.count(), 1);
    // The numbers the builder hands out start at 1 and leave no gaps, so every slot from 1 to last
    // must be filled.
    for (int n = 1; n <= file.objects.last; ++n) {
        const PDFXObject *object = file.getObject(n);
        ASSERT_NE(object, nullptr) << n;
        EXPECT_EQ(object->number, n);
        EXPECT_EQ(object->offset, pdf.objectOffset(n));
        // The file pointer is set when a table entry leads to the definition, so this also proves
        // that the entry's offset matched.
        EXPECT_EQ(object->file, &file);
        EXPECT_EQ(object->nextRevision, nullptr);
    }
    EXPECT_STREQ(file.getObject(a)->lookup("/Kind")->getName(), "/A");
    EXPECT_DOUBLE_EQ(file.getObject(b)->getNumber(), 42.0);
    EXPECT_EQ(file.encryption, PDFXENC_NONE);
}

TEST_F(PDFXFileTest, GetObjectOutsideTheTableIsNull)
{
    PdfBuilder pdf;
    pdf.addObject("1");
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    // A number outside the table gives null instead of a read past its ends: below zero, one
    // beyond last, and the largest 32-bit value. Zero lies inside the table but has no object
    // here.
    EXPECT_EQ(file.getObject(-1), nullptr);
    EXPECT_EQ(file.getObject(0), nullptr);
    EXPECT_EQ(file.getObject(file.objects.last + 1), nullptr);
    EXPECT_EQ(file.getObject(INT32_MAX), nullptr);
    EXPECT_NE(file.getObject(1), nullptr);
}

TEST_F(PDFXFileTest, TrailerValuesResolveReferencesOnRequest)
{
    PdfBuilder pdf;
    pdf.addPage("");
    const int info = pdf.addObject("<< /Title (t) >>");
    pdf.setInfo(info);
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);

    // With true the reference is followed to the object it names; with false the reference itself
    // comes back as it stands in the trailer.
    const PDFXObject *root = file.getTrailerValue("/Root", true);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->type, PDFX_DICTIONARY);
    EXPECT_STREQ(root->lookup("/Type")->getName(), "/Catalog");
    const PDFXObject *reference = file.getTrailerValue("/Root", false);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->type, PDFX_REFERENCE);
    // Pointers are compared, so resolving must return the file's own object and not a copy.
    EXPECT_EQ(file.getTrailerValue("/Info", true), file.getObject(info));
    // The entry is one more than the highest number in use: for objects 1 to 4 it is 5.
    EXPECT_DOUBLE_EQ(file.getTrailerValue("/Size", true)->getNumber(), file.objects.last + 1);
    EXPECT_EQ(file.getTrailerValue("/Missing", true), nullptr);
    // The trailer dictionary belongs to the file.
    EXPECT_EQ(file.trailers.at(0)->dictionary->file, &file);
}

TEST_F(PDFXFileTest, IncrementalUpdateMakesTheNewDefinitionCurrent)
{
    PdfBuilder pdf;
    const int one = pdf.addObject("(first one)");
    const int three = pdf.addObject("(old three)");
    pdf.setTrailerEntries("/Rev 1");
    const std::string firstBytes = pdf.build();
    // Saved before the next revision begins, because afterwards objectOffset gives the position of
    // the new definition.
    const int32_t oldThree = pdf.objectOffset(three);
    pdf.startRevision();
    pdf.setObject(three, "(new three)");
    pdf.setTrailerEntries("/Rev 2");

    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    ASSERT_EQ(file.trailers.count(), 2);
    // Newest trailer first.
    EXPECT_EQ(file.trailers.at(0)->xref->offset, pdf.xrefOffset(1));
    EXPECT_EQ(file.trailers.at(1)->xref->offset, pdf.xrefOffset(0));
    // getTrailerValue asks the trailer at position 0, which is the newest after ordering.
    EXPECT_DOUBLE_EQ(file.getTrailerValue("/Rev", true)->getNumber(), 2.0);

    // Newest first, the reverse of the chain that parse() leaves.
    EXPECT_EQ(chainOffsets(file, three), (std::vector<int32_t>{pdf.objectOffset(three), oldThree}));
    EXPECT_STREQ(file.getObject(three)->getString(), "new three");
    // An older definition is tied to the file as well, since the first table still points at it.
    EXPECT_EQ(file.getObject(three)->nextRevision->file, &file);
    EXPECT_EQ(chainOffsets(file, one), std::vector<int32_t>{pdf.objectOffset(one)});
    EXPECT_EQ(file.getObject(one)->file, &file);
}

TEST_F(PDFXFileTest, ThreeRevisionsAreOrderedByPrevFromTheLastStartxref)
{
    PdfBuilder pdf;
    const int n = pdf.addObject("1");
    pdf.startRevision();
    pdf.setObject(n, "2");
    pdf.startRevision();
    pdf.setObject(n, "3");
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    ASSERT_EQ(file.trailers.count(), 3);
    // xrefOffset counts revisions from the oldest, so position 0 expects revision 2, position 1
    // revision 1 and position 2 revision 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(file.trailers.at(i)->xref->offset, pdf.xrefOffset(2 - i)) << i;
    std::vector<double> values;
    for (const PDFXObject *o = file.getObject(n); o != nullptr; o = o->nextRevision.get())
        values.push_back(o->getNumber());
    EXPECT_EQ(values, (std::vector<double>{3, 2, 1}));
}

TEST_F(PDFXFileTest, EntryRepeatedInTwoTablesLinksItsDefinitionOnce)
{
    PdfBuilder pdf;
    pdf.addObject("1");
    pdf.addObject("2");
    pdf.addObject("3");
    const int four = pdf.addObject("(four)");
    pdf.startRevision();
    pdf.setObject(2, "20");
    // The second table now gives the same offset for this object as the first. Linking it for both
    // would make the definition its own successor and give it two owners.
    pdf.repeatEntry(four);
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    EXPECT_EQ(chainOffsets(file, four), std::vector<int32_t>{pdf.objectOffset(four)});
    EXPECT_EQ(file.getObject(four)->file, &file);
}

TEST_F(PDFXFileTest, DefinitionsNoEntryPointsAtStayAloneWithoutFile)
{
    // A free entry for a defined object.
    {
        PdfBuilder pdf;
        const int kept = pdf.addObject("1");
        const int freed = pdf.addObject("(freed)");
        pdf.markFree(freed);
        PDFXFile file;
        ASSERT_EQ(openBuilt(pdf, file), 0);
        ASSERT_NE(file.getObject(freed), nullptr);
        // The object can still be reached by its number, but no entry in use leads to it, so it
        // has no file.
        EXPECT_EQ(file.getObject(freed)->file, nullptr);
        EXPECT_EQ(file.getObject(kept)->file, &file);
    }
    // Every offset shifted by one byte, over two revisions: each object keeps
    // its first definition in the file.
    {
        PdfBuilder pdf;
        const int n = pdf.addObject("(old)");
        pdf.addPage("");
        pdf.startRevision();
        pdf.setObject(n, "(new)");
        pdf.shiftXrefOffsets(1);
        PDFXFile file;
        ASSERT_EQ(openBuilt(pdf, file), 0);
        // With every offset one byte too high no entry matches a definition, so not one object is
        // tied to the file, and open still succeeds.
        for (int i = 1; i <= file.objects.last; ++i) {
            const PDFXObject *object = file.getObject(i);
            ASSERT_NE(object, nullptr) << i;
            EXPECT_EQ(object->file, nullptr) << i;
            EXPECT_EQ(object->nextRevision, nullptr) << i;
        }
        // The later definition is dropped rather than chained behind the first.
        EXPECT_STREQ(file.getObject(n)->getString(), "old");
    }
}

TEST_F(PDFXFileTest, WrongStartxrefLeavesTrailersInFileOrder)
{
    PdfBuilder pdf;
    const int n = pdf.addObject("1");
    pdf.setTrailerEntries("/Rev 1");
    pdf.startRevision();
    pdf.setObject(n, "2");
    pdf.setTrailerEntries("/Rev 2");
    // Offset 3 lies inside the header, where no table can start, so the chain has no beginning and
    // the trailers are not moved.
    pdf.setStartxref(3);
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    EXPECT_DOUBLE_EQ(file.getTrailerValue("/Rev", true)->getNumber(), 1.0);
    // The oldest table is asked first, so the old definition is current.
    EXPECT_DOUBLE_EQ(file.getObject(n)->getNumber(), 1.0);
}

TEST_F(PDFXFileTest, StreamLengthsComeFromDirectAndIndirectValues)
{
    struct Case {
        std::string lengthObject; // body of the object /Length refers to; empty: direct
        int32_t expected;         // -1: the bytes left in the file after the data start
    };
    const std::string data(50, 'x');
    // A fraction is cut off, so 50.9 gives 50. A negative number and a value that is no number
    // give 0. A length of 1000000000 is reduced to what the file still holds.
    const Case cases[] = {{"", 50}, {"50", 50}, {"50.9", 50}, {"-5", 0}, {"(text)", 0}, {"1000000000", -1}};
    for (const Case &c : cases) {
        PdfBuilder pdf;
        int stream;
        if (c.lengthObject.empty()) {
            stream = pdf.addStream("/Kind /S", data);
        } else {
            // The length object comes first, because its number has to be written into the
            // stream's dictionary.
            const int length = pdf.addObject(c.lengthObject);
            stream = pdf.addStreamWithoutLength("/Length " + std::to_string(length) + " 0 R", data);
        }
        const std::string bytes = pdf.build();
        PDFXFile file;
        ASSERT_EQ(openBuilt(pdf, file), 0) << c.lengthObject;
        const PDFXObject *object = file.getObject(stream);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->type, PDFX_STREAM);
        const PDFXStreamData *streamData = static_cast<const PDFXStream *>(object)->streamData.get();
        // The bytes left include endstream, the table and the trailer, so this is more than the 50
        // bytes of data.
        const int32_t expected =
            c.expected >= 0 ? c.expected : static_cast<int32_t>(bytes.size()) - streamData->offset;
        EXPECT_EQ(streamData->rawLength, expected) << c.lengthObject;
        EXPECT_EQ(bytes.compare(static_cast<size_t>(streamData->offset), data.size(), data), 0);
    }
}

TEST_F(PDFXFileTest, StreamDataBeginningWithWhiteSpaceKeepsItAndTheObjectsAfterIt)
{
    // Raw samples or encrypted bytes may start with white space; taking them as
    // part of the keyword's line end would shift the data onto "endstream" and
    // hide every object up to the next stream's end.
    PdfBuilder pdf;
    // Twelve bytes, of which the first five are white space; all twelve count towards the length.
    const std::string data = "\n\r\t  samples";
    const int stream = pdf.addStream("", data);
    const int after = pdf.addObject("<< /After true >>");
    // Supplies the later endstream up to which a misplaced data start would swallow the object in
    // between.
    pdf.addStream("", "second");
    const std::string bytes = pdf.build();
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    const auto *streamData = static_cast<const PDFXStream *>(file.getObject(stream))->streamData.get();
    EXPECT_EQ(streamData->rawLength, static_cast<int32_t>(data.size()));
    // Compares the bytes at the offset found, so a start moved by even one character fails
    // although the length is right.
    EXPECT_EQ(bytes.compare(static_cast<size_t>(streamData->offset), data.size(), data), 0);
    ASSERT_NE(file.getObject(after), nullptr);
    EXPECT_EQ(file.getObject(after)->type, PDFX_DICTIONARY);
}

TEST_F(PDFXFileTest, InputStaysReadableAfterOpen)
{
    PdfBuilder pdf;
    const int stream = pdf.addStream("", "payload bytes");
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    const auto *data = static_cast<const PDFXStream *>(file.getObject(stream))->streamData.get();
    // The source is the file's own input member, so stream data can be read only while the
    // PDFXFile lives.
    ASSERT_EQ(data->source, &file.input);
    std::string read(static_cast<size_t>(data->rawLength), '\0');
    // seekg does nothing on a stream whose fail bit is set, so open must leave the input without
    // it after scanning to the end.
    file.input.seekg(data->offset);
    file.input.read(read.data(), data->rawLength);
    // Reading exactly rawLength bytes does not run into the end of the file, because endstream and
    // the table follow the data.
    EXPECT_TRUE(file.input.good());
    EXPECT_EQ(read, "payload bytes");
}

TEST_F(PDFXFileTest, FailedOpens)
{
    PDFXFile missing;
    EXPECT_EQ(missing.open(dir.file("does-not-exist.pdf").c_str()), 1);
    EXPECT_EQ(missing.objects.count(), 0);
    EXPECT_EQ(missing.failure, OpenFailure::notFound);

    // A syntax error in a file without a page tree: no repair helps.
    PdfBuilder bareReference;
    bareReference.setRoot(bareReference.addObject("1"));
    bareReference.addObject("1 0 R");
    PDFXFile syntax;
    EXPECT_EQ(openBuilt(bareReference, syntax), 1);
    EXPECT_EQ(syntax.objects.count(), 0);
    EXPECT_EQ(syntax.trailers.count(), 0);
    EXPECT_EQ(syntax.failure, OpenFailure::syntaxError);
    EXPECT_EQ(syntax.parserMessage, "parse error");

    PdfBuilder deep;
    // 20000 levels go past the parser's stack limit. This is the one failure here for which open
    // returns 2 instead of 1.
    deep.addObject(std::string(20000, '[') + std::string(20000, ']'));
    PDFXFile overflow;
    EXPECT_EQ(openBuilt(deep, overflow), 2);
    EXPECT_EQ(overflow.failure, OpenFailure::stackLimit);
    EXPECT_EQ(overflow.parserMessage, "parser stack overflow");

    const std::string text = dir.file("text.pdf");
    // The temporary stream is closed at the end of this statement, so the text is written before
    // open reads it.
    std::ofstream(text) << "just some text\n";
    PDFXFile notPdf;
    EXPECT_EQ(notPdf.open(text.c_str()), 1);
    EXPECT_EQ(notPdf.failure, OpenFailure::notPdf);

    PdfBuilder good;
    good.addObject("1");
    PDFXFile twice;
    ASSERT_EQ(openBuilt(good, twice), 0);
    // A file object can be opened once. The second call is refused although its path exists, and
    // the objects of the first stay in place.
    EXPECT_EQ(openBuilt(good, twice), 1);
    EXPECT_NE(twice.getObject(1), nullptr);
    EXPECT_EQ(twice.failure, OpenFailure::notFound);
}

// A file over 2 GiB (sparse: a stream of 2.25 GiB of zero bytes): positions
// and lengths beyond 32 bits are exact.
TEST_F(PDFXFileTest, FilesOver2GiBOpen)
{
    // 9 * 2^28 = 2415919104 is above the signed 32-bit limit of 2147483647 and still has ten
    // digits, the width of an offset in the table.
    const int64_t hole = (int64_t{9} << 28);
    const std::string path = dir.file("large.pdf");
    std::string head = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                       "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n";
    // Each position is the length of the text so far, so it has to be taken before the next piece
    // is appended.
    const int64_t streamAt = static_cast<int64_t>(head.size());
    head += "3 0 obj << /Length " + std::to_string(hole) + " >>\nstream\n";
    const int64_t dataAt = static_cast<int64_t>(head.size());
    const int64_t afterData = dataAt + hole;
    std::string tail = "\nendstream\nendobj\n";
    // Positions in tail count from afterData, because that is where the tail is written.
    const int64_t fourAt = afterData + static_cast<int64_t>(tail.size());
    tail += "4 0 obj (beyond 2 GiB) endobj\n";
    const int64_t xrefAt = afterData + static_cast<int64_t>(tail.size());
    char line[5][32];
    std::snprintf(line[0], 32, "%010d 65535 f \n", 0);
    std::snprintf(line[1], 32, "%010d 00000 n \n", 9);
    // The search gives 58, which is 9 bytes of header and 49 of the first object; the "2 0 R" in
    // the catalog does not match.
    std::snprintf(line[2], 32, "%010lld 00000 n \n", static_cast<long long>(head.find("2 0 obj")));
    std::snprintf(line[3], 32, "%010lld 00000 n \n", static_cast<long long>(streamAt));
    std::snprintf(line[4], 32, "%010lld 00000 n \n", static_cast<long long>(fourAt));
    tail += std::string("xref\n0 5\n") + line[0] + line[1] + line[2] + line[3] + line[4] +
            "trailer << /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
    {
        // The stream is closed at the end of this block, so all bytes are written out before open
        // runs.
        std::ofstream out(path, std::ios::binary);
        out << head;
        // Writing after a seek past the end leaves a gap that reads as zero bytes, so the stream's
        // data never has to be written.
        out.seekp(afterData);
        out << tail;
        ASSERT_TRUE(out.good());
    }
    const auto started = std::chrono::steady_clock::now();
    PDFXFile file;
    ASSERT_EQ(file.open(path.c_str()), 0);
    EXPECT_EQ(file.scannedSize, afterData + static_cast<int64_t>(tail.size()));
    EXPECT_EQ(file.trailers.at(0)->xref->offset, xrefAt);
    const PDFXObject *beyond = file.getObject(4);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond->offset, fourAt);
    EXPECT_EQ(beyond->file, &file);
    const auto *stream = static_cast<const PDFXStream *>(file.getObject(3));
    EXPECT_EQ(stream->streamData->offset, dataAt);
    EXPECT_EQ(stream->streamData->rawLength, hole);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

// Whatever is not a regular file is refused before it is read, so none of
// these blocks (a FIFO without writer) or runs forever (/dev/zero); a file
// whose reads fail (our own memory at offset 0) fails the open cleanly.
TEST_F(PDFXFileTest, PathsThatAreNoReadableFileFailAtOnce)
{
    namespace fs = std::filesystem;
    const std::string fifo = dir.file("fifo.pdf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.file("folder.pdf");
    fs::create_directory(folder);
    const std::string zero = dir.file("zero.pdf");
    // The link is followed, so the kind of its target decides and not the link or its name.
    fs::create_symlink("/dev/zero", zero);
    const std::string memory = dir.file("mem.pdf");
    // On Linux this counts as a regular file, so it gets through the check of the kind and fails
    // at the first read, hence readError.
    fs::create_symlink("/proc/self/mem", memory);
    struct Case {
        std::string path;
        OpenFailure failure;
    };
    const Case cases[] = {
        {fifo, OpenFailure::notRegularFile}, {folder, OpenFailure::notRegularFile},
        {zero, OpenFailure::notRegularFile}, {"/dev/null", OpenFailure::notRegularFile},
        {memory, OpenFailure::readError},
    };
    for (const Case &c : cases) {
        const auto started = std::chrono::steady_clock::now();
        PDFXFile file;
        EXPECT_EQ(file.open(c.path.c_str()), 1) << c.path;
        EXPECT_EQ(file.failure, c.failure) << c.path;
        EXPECT_EQ(file.objects.count(), 0) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.path;
    }
}

} // namespace

namespace
{

// The straightforward forms of trailer ordering and revision linking: for
// every position the first trailer further on that the chain names, and for
// every object number a search of every table. Quadratic, but plain to check.
void orderTrailersByScan(PDFXFile &file)
{
    const PDFXTrailer *newest = file.trailers.at(file.trailers.last);
    if (newest == nullptr)
        return;
    // Tables at 100, 200 and 300 with /Prev leading back from 300 show the steps: position 0 swaps
    // in 300, which gives 300, 200, 100, and positions 1 and 2 then find 200 and 100 already in
    // place.
    int32_t target = newest->startxref;
    for (int32_t i = 0; i <= file.trailers.last; ++i) {
        for (int32_t j = i; j <= file.trailers.last; ++j) {
            PDFXTrailer *candidate = file.trailers.items[j];
            // A trailer that ends in startxref alone has no table and cannot be named by an
            // offset.
            if (candidate == nullptr || candidate->xref == nullptr || candidate->xref->offset != target)
                continue;
            // The trailer found takes position i and the one that stood there moves to j.
            // Positions before i are not searched again, so a /Prev chain that loops comes to an
            // end.
            std::swap(file.trailers.items[i], file.trailers.items[j]);
            const PDFXObject *prev = candidate->dictionary->lookup("/Prev");
            // Without /Prev the target stays the same. Its trailer is already placed, so no later
            // position finds a match and the rest keeps the order the swaps left.
            if (prev != nullptr)
                target = static_cast<int32_t>(prev->getNumber());
            break;
        }
    }
}

void linkRevisionsByScan(PDFXFile &file)
{
    for (int32_t i = 0; i <= file.objects.last; ++i) {
        PDFXObject *head = file.objects.items[i];
        if (head == nullptr)
            continue;
        // The slot is emptied before the chain is taken apart, so the later put does not meet a
        // definition that now belongs to the vector.
        file.objects.items[i] = nullptr;
        std::vector<std::unique_ptr<PDFXObject>> definitions;
        while (head != nullptr) {
            // Cutting every link gives each definition a single owner; otherwise moving one would
            // carry along all those behind it.
            PDFXObject *next = head->nextRevision.release();
            definitions.emplace_back(head);
            head = next;
        }
        // Kept apart from the definitions, because a linked one leaves a null pointer behind while
        // later tables still compare against its offset.
        std::vector<int32_t> offsets;
        for (const auto &definition : definitions)
            offsets.push_back(definition->offset);
        std::vector<bool> linked(definitions.size(), false);
        PDFXObject *previous = nullptr;
        // The trailers must be in their final order, as the first match becomes the head of the
        // chain. Every trailer also needs a table, which the random texts provide.
        for (int32_t t = 0; t <= file.trailers.last; ++t) {
            const PDFXXRef *entry = file.trailers.items[t]->xref->at(i);
            if (entry == nullptr || entry->kind != PDFXREF_IN_USE)
                continue;
            size_t k = 0;
            while (k < offsets.size() && offsets[k] != entry->offset)
                ++k;
            // Reaching the size means that no definition starts at this offset. A definition
            // already linked was named by an earlier table too, and releasing it again would give
            // null.
            if (k == definitions.size() || linked[k])
                continue;
            linked[k] = true;
            PDFXObject *found = definitions[k].release();
            found->file = &file;
            if (previous == nullptr)
                file.objects.put(i, found);
            else
                previous->nextRevision.reset(found);
            previous = found;
        }
        // No entry matched, so the first definition in the file goes back without a file. All
        // definitions still in the vector are destroyed with it.
        if (previous == nullptr)
            file.objects.put(i, definitions.front().release());
    }
}

// What settling left: the trailers' /Rev values in order, and for every
// number the offsets of its chain (negated for a definition without file).
std::vector<std::vector<int64_t>> settled(const PDFXFile &file)
{
    // Row 0 holds the /Rev values and number i gets row i + 1. A number without an object gets an
    // empty row, so the rows stay aligned.
    std::vector<std::vector<int64_t>> result(1);
    for (int32_t t = 0; t <= file.trailers.last; ++t)
        result[0].push_back(
            static_cast<int64_t>(file.trailers.items[t]->dictionary->lookup("/Rev")->getNumber()));
    for (int32_t i = 0; i <= file.objects.last; ++i) {
        result.emplace_back();
        // Objects start behind the header, so no offset is 0 and the sign alone tells whether a
        // file was set.
        for (const PDFXObject *o = file.objects.at(i); o != nullptr; o = o->nextRevision.get())
            result.back().push_back(o->file != nullptr ? o->offset : -o->offset);
    }
    return result;
}

void parseInto(const std::string &text, PDFXFile &file, std::istringstream &in)
{
    in.str(text);
    PDFLexer lexer(&in);
    ParseContext context;
    context.scanner = &lexer;
    context.file = &file;
    context.input = &in;
    // A failed assertion leaves this function only; the calling test goes on with whatever the
    // file holds.
    ASSERT_EQ(parse(context), 0);
}

// Random revision structures: repeated, shifted, free and missing entries,
// duplicate definitions, /Prev chains that skip, loop or point nowhere, and a
// startxref that may name any section.
TEST(PDFXFileSettling, OrderAndLinksMatchTheStraightforwardSearch)
{
    // The standard fixes the sequence mt19937 gives for a seed, so every run checks the same 300
    // texts.
    std::mt19937 random(20261218);
    for (int round = 0; round < 300; ++round) {
        const int revisions = 1 + static_cast<int>(random() % 9);
        // Two to seven table slots. Definitions take numbers from 1 up, so slot 0 has an entry but
        // no object.
        const int numbers = 2 + static_cast<int>(random() % 6);
        std::string text = "%PDF-1.4\n";
        std::vector<std::vector<int32_t>> offsetsOf(static_cast<size_t>(numbers));
        std::vector<int32_t> xrefs;
        for (int r = 0; r < revisions; ++r) {
            const int objects = 1 + static_cast<int>(random() % 5);
            for (int k = 0; k < objects; ++k) {
                const int n = 1 + static_cast<int>(random() % static_cast<unsigned>(numbers - 1));
                offsetsOf[static_cast<size_t>(n)].push_back(static_cast<int32_t>(text.size()));
                text += std::to_string(n) + " 0 obj " + std::to_string(r) + " endobj\n";
            }
            xrefs.push_back(static_cast<int32_t>(text.size()));
            text += "xref\n0 " + std::to_string(numbers) + "\n";
            for (int n = 0; n < numbers; ++n) {
                // Holds the positions from this revision and all before it, including definitions
                // replaced within their own revision. The parser drops those, so an entry may name
                // one that is gone.
                const std::vector<int32_t> &known = offsetsOf[static_cast<size_t>(n)];
                int32_t offset = 0;
                char kind = 'n';
                // One entry in four is free, one in four points somewhere below 500, and the other
                // half name a recorded position. A number with no definition yet keeps offset 0,
                // where the header stands.
                switch (random() % 4) {
                case 0:
                    kind = 'f';
                    break;
                case 1:
                    offset = static_cast<int32_t>(random() % 500);
                    break;
                default:
                    if (!known.empty())
                        offset = known[random() % known.size()];
                }
                char line[32];
                std::snprintf(line, sizeof line, "%010d 00000 %c \n", offset, kind);
                text += line;
            }
            text += "trailer << /Rev " + std::to_string(r);
            // About three in four of the later revisions get a /Prev. A third of these name any
            // table so far, their own included, which can form loops; the rest name the one
            // before.
            if (r > 0 && random() % 4 != 0)
                text += " /Prev " + std::to_string(random() % 3 == 0 ? xrefs[random() % xrefs.size()]
                                                                     : xrefs[static_cast<size_t>(r - 1)]);
            // Written about one time in three; otherwise the revision names its own table. The
            // chain starts from the value in the last revision, so those before it have no effect.
            const int32_t startxref =
                random() % 5 == 0 ? static_cast<int32_t>(random() % 100) : xrefs[random() % xrefs.size()];
            text += " >>\nstartxref\n" + std::to_string(random() % 3 == 0 ? startxref : xrefs.back()) +
                    "\n%%EOF\n";
        }

        // Both ways rearrange the file in place, so each needs its own parse of the same text.
        PDFXFile fast;
        PDFXFile plain;
        std::istringstream fastIn;
        std::istringstream plainIn;
        parseInto(text, fast, fastIn);
        parseInto(text, plain, plainIn);
        fast.orderTrailers();
        fast.linkRevisions();
        orderTrailersByScan(plain);
        linkRevisionsByScan(plain);
        // A mismatch prints the whole text, so the failing structure can be studied on its own.
        ASSERT_EQ(settled(fast), settled(plain)) << text;
    }
}

} // namespace
