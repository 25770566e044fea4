/*
 * Checks the PDF parser from the outside: small PDF texts are put together in memory, parsed, and
 * compared with the objects, trailers and cross-reference tables left in a PDFXFile. A test joins
 * kHeader, object text and revisionEnd, which builds its table from entry; parseText runs the text
 * through a PDFLexer and a ParseContext and hands back result code, message and captured output.
 * parseValue takes the other path, a bare value with neither header nor file, and returns the
 * value itself. In these tests 0 means success, 1 a syntax error and 2 a parser stack grown too
 * deep. Tests that inspect the file declare it and the input stream themselves, so that both
 * outlive the parse.
 */
#include "pdf/ParseContext.h"

#include "pdf/PDFLexer.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXName.h"
#include "pdf/PDFXNumber.h"
#include "pdf/PDFXStream.h"
#include "pdf/PDFXString.h"
#include "pdf/PDFXTrailer.h"
#include "pdf/PDFXXRefTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Parses text into file and returns the result, the message the parser kept
// with the file, and anything written to standard output (there must be none).
struct Parsed {
    // None of the results expected here (0, 1 and 2) is -1, so a Parsed that was not filled in
    // cannot pass for a success.
    int result = -1;
    std::string message;
    std::string printed;
};

// The caller supplies the stream because parsed stream objects keep a pointer to it, which
// StreamsWithDirectAndIndirectLength compares with &in. Lexer and context end with this call, so
// whatever a test reads afterwards has to live in the file.
Parsed parseText(const std::string &text, PDFXFile &file, std::istringstream &in)
{
    in.str(text);
    PDFLexer lexer(&in);
    ParseContext context;
    context.scanner = &lexer;
    context.file = &file;
    context.input = &in;
    // Googletest allows one stdout capture at a time, so this start must be matched by
    // GetCapturedStdout before the next parse. An early return between the two would make the next
    // call abort.
    testing::internal::CaptureStdout();
    Parsed parsed;
    parsed.result = parse(context);
    parsed.printed = testing::internal::GetCapturedStdout();
    // Copied into a std::string, so the message outlives the file in the overload below.
    parsed.message = file.parserMessage;
    return parsed;
}

// For tests that need just the outcome: file and stream are destroyed on return, and the copied
// result, message and output are what remains.
Parsed parseText(const std::string &text)
{
    PDFXFile file;
    std::istringstream in;
    return parseText(text, file, in);
}

// One value parsed alone, as object streams are read: the parse's result
// and the value it made.
std::unique_ptr<PDFXObject> parseValue(const std::string &text, int &result)
{
    std::istringstream in(text);
    PDFLexer lexer(&in);
    // The text has no %PDF header, so the lexer is moved to its body state before the first token
    // is read.
    lexer.startInBody();
    ParseContext context;
    context.scanner = &lexer;
    context.input = &in;
    context.singleValue = true;
    result = parse(context);
    // The context hands over a raw pointer, and wrapping it makes the caller the owner. Lexer and
    // stream are gone by the time a test looks at the value, so its names and strings must not
    // depend on the scanner's buffer.
    return std::unique_ptr<PDFXObject>(context.value);
}

// A cross-reference line; the parser takes offsets as they are written.
std::string entry(int offset, char kind = 'n', int generation = 0)
{
    char line[32];
    // entry(9) gives 0000000009 00000 n, a space and a line feed: 10 + 1 + 5 + 1 + 1 + 1 + 1 = 20
    // bytes, the fixed length of a table entry. With the terminator that takes 21 of the 32 bytes.
    std::snprintf(line, sizeof line, "%010d %05d %c \n", offset, generation, kind);
    return line;
}

// The tail of one revision: a one-subsection table, the trailer and its end marker.
std::string revisionEnd(int start, const std::vector<int> &offsets,
                        const std::string &trailerEntries = "/Size 9", int startxref = 0)
{
    // The count is taken from the vector: revisionEnd(5, {9, 33}) writes "5 2" and so describes
    // slots 5 and 6. Tables whose count disagrees with their entries have to be spelled out by
    // hand, as SubsectionsFillTheirSlots does.
    std::string text = "xref\n" + std::to_string(start) + " " + std::to_string(offsets.size()) + "\n";
    for (int offset : offsets)
        text += entry(offset);
    text += "trailer\n<< " + trailerEntries + " >>\nstartxref\n" + std::to_string(startxref) + "\n%%EOF\n";
    return text;
}

// Nine bytes long, so the first object after it starts at offset 9.
const std::string kHeader = "%PDF-1.4\n";

TEST(PDFParserTest, OneRevision)
{
    const std::string body = "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                             "2 0 obj [1 2.5 (s\\051) /N null true 3 0 R << /K 4 0 R >>] endobj\n";
    // The numbers follow from the text: 9 header bytes and the 49 bytes of the first object line
    // put object 2 at 58, and the 65 bytes of the second line put the table at 123, the value
    // passed as startxref. Editing the body means recomputing them.
    const std::string text = kHeader + body + revisionEnd(0, {9, 58}, "/Size 3 /Root 1 0 R", 123);
    PDFXFile file;
    std::istringstream in;
    const Parsed parsed = parseText(text, file, in);
    ASSERT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.printed, "");
    EXPECT_DOUBLE_EQ(file.version, 1.4);
    EXPECT_EQ(file.scannedSize, static_cast<int32_t>(text.size()));

    // This is the highest filled slot, not a count. Objects 3 and 4 are referenced but not
    // defined, so they do not raise it.
    ASSERT_EQ(file.objects.last, 2);
    EXPECT_EQ(file.objects.at(0), nullptr);
    PDFXObject *catalog = file.objects.at(1);
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->type, PDFX_DICTIONARY);
    EXPECT_EQ(catalog->number, 1);
    EXPECT_EQ(catalog->generation, 0);
    EXPECT_EQ(catalog->offset, 9);
    EXPECT_EQ(catalog->nextRevision, nullptr);
    // An object at the top level has no parent, while a value inside it points back to its direct
    // container, as the /Pages check below shows.
    EXPECT_EQ(catalog->parent, nullptr);
    ASSERT_NE(catalog->lookup("/Pages"), nullptr);
    EXPECT_EQ(catalog->lookup("/Pages")->type, PDFX_REFERENCE);
    EXPECT_EQ(catalog->lookup("/Pages")->number, 2);
    EXPECT_EQ(catalog->lookup("/Pages")->parent, catalog);

    auto *array = static_cast<PDFXArray *>(file.objects.at(2));
    ASSERT_EQ(array->type, PDFX_ARRAY);
    EXPECT_EQ(array->offset, static_cast<int32_t>(kHeader.size() + body.find("2 0 obj")));
    ASSERT_EQ(array->items.count(), 8);
    // Listed in the order the array is written; the loop pairs them by index.
    const uint8_t kinds[] = {PDFX_NUMBER, PDFX_NUMBER,  PDFX_STRING,    PDFX_NAME,
                             PDFX_NULL,   PDFX_BOOLEAN, PDFX_REFERENCE, PDFX_DICTIONARY};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(array->items.at(i)->type, kinds[i]) << i;
        EXPECT_EQ(array->items.at(i)->parent, array) << i;
        // Direct values carry the number -1. Item 6 is "3 0 R", and a reference holds the number
        // of its target.
        EXPECT_EQ(array->items.at(i)->number, i == 6 ? 3 : -1) << i;
    }
    EXPECT_DOUBLE_EQ(array->items.at(0)->getNumber(), 1.0);
    EXPECT_DOUBLE_EQ(array->items.at(1)->getNumber(), 2.5);
    // Octal 051 is 41, the closing parenthesis. Written as an escape it becomes part of the string
    // instead of ending it.
    EXPECT_STREQ(array->items.at(2)->getString(), "s)");
    EXPECT_STREQ(array->items.at(3)->getName(), "/N");
    EXPECT_EQ(static_cast<PDFXBoolean *>(array->items.at(5))->value, 1);

    ASSERT_EQ(file.trailers.count(), 1);
    PDFXTrailer *trailer = file.trailers.at(0);
    EXPECT_EQ(trailer->startxref, 123);
    ASSERT_NE(trailer->dictionary->lookup("/Root"), nullptr);
    EXPECT_EQ(trailer->dictionary->lookup("/Root")->number, 1);
    ASSERT_NE(trailer->xref, nullptr);
    EXPECT_EQ(trailer->xref->offset, static_cast<int32_t>(text.find("xref")));
    // Two entries starting at 0 fill slots 0 and 1, so the last slot is 1 although /Size says 3.
    EXPECT_EQ(trailer->xref->last, 1);
    EXPECT_EQ(trailer->xref->at(0)->offset, 9);
    EXPECT_EQ(trailer->xref->at(0)->kind, PDFXREF_IN_USE);
    EXPECT_EQ(trailer->xref->at(1)->offset, 58);
}

// Definitions of one object in different revisions form a chain, oldest first, that starts in the
// object's slot. Two definitions within one revision do not chain.
TEST(PDFParserTest, IncrementalUpdateCollectsEveryDefinition)
{
    const std::string text = kHeader + "5 0 obj (first) endobj\n6 0 obj 1 endobj\n" +
                             revisionEnd(5, {9, 33}) +
                             "5 0 obj (second) endobj\n7 0 obj (gone) endobj\n7 0 obj (kept) endobj\n" +
                             revisionEnd(5, {200}, "/Prev 1") + "% comment after the end\n";
    PDFXFile file;
    std::istringstream in;
    const Parsed parsed = parseText(text, file, in);
    ASSERT_EQ(parsed.result, 0);
    // The comment after the last end marker counts as scanned text and does not make the parse
    // fail.
    EXPECT_EQ(file.scannedSize, static_cast<int32_t>(text.size()));

    PDFXObject *five = file.objects.at(5);
    ASSERT_NE(five, nullptr);
    EXPECT_STREQ(five->getString(), "first");
    ASSERT_NE(five->nextRevision, nullptr);
    EXPECT_STREQ(five->nextRevision->getString(), "second");
    EXPECT_EQ(five->nextRevision->nextRevision, nullptr);
    EXPECT_EQ(file.objects.at(6)->nextRevision, nullptr);
    // Defined twice in one revision: only the later definition arrives.
    ASSERT_NE(file.objects.at(7), nullptr);
    EXPECT_STREQ(file.objects.at(7)->getString(), "kept");
    EXPECT_EQ(file.objects.at(7)->nextRevision, nullptr);

    ASSERT_EQ(file.trailers.count(), 2);
    EXPECT_EQ(file.trailers.at(0)->dictionary->lookup("/Prev"), nullptr);
    EXPECT_NE(file.trailers.at(1)->dictionary->lookup("/Prev"), nullptr);
    // The tables are not merged: the second one starts at 5 with the single offset 200, while slot
    // 6 with offset 33 is looked up in the first.
    EXPECT_EQ(file.trailers.at(1)->xref->at(5)->offset, 200);
    EXPECT_EQ(file.trailers.at(0)->xref->at(6)->offset, 33);
}

TEST(PDFParserTest, ThreeRevisionsChainInFileOrder)
{
    std::string text = kHeader;
    // Each pass appends a complete revision, with its own object, table and trailer; the header
    // stands once at the front.
    for (const char *value : {"(a)", "(b)", "(c)"})
        text += std::string("3 0 obj ") + value + " endobj\n" + revisionEnd(3, {1});
    PDFXFile file;
    std::istringstream in;
    ASSERT_EQ(parseText(text, file, in).result, 0);
    std::string order;
    // Every revision is owned by the one before it, so the walk uses plain pointers and leaves
    // ownership with the file.
    for (PDFXObject *p = file.objects.at(3); p != nullptr; p = p->nextRevision.get())
        order += p->getString();
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(file.trailers.count(), 3);
}

struct SubsectionCase {
    std::string table;                // the lines after "xref"
    std::vector<int> expectedOffsets; // per slot from 0; -1 for an empty slot
};

// An entry's slot is the subsection's start plus its position. With "-1 3" the offsets 10, 11 and
// 12 belong to slots -1, 0 and 1, so 10 is dropped. "2147483000 2000" would end at 2147485000,
// above the 32-bit maximum of 2147483647, and its entry is dropped as well, yet the "0 1"
// subsection that follows is still stored.
TEST(PDFParserTest, SubsectionsFillTheirSlots)
{
    const std::vector<SubsectionCase> cases = {
        // A fourth entry beyond the count is dropped.
        {"0 3\n" + entry(10) + entry(11) + entry(12) + entry(13), {10, 11, 12}},
        // Fewer entries than the count.
        {"0 3\n" + entry(10) + entry(11), {10, 11}},
        // A later subsection replaces earlier entries; a short one empties what it covers.
        {"0 3\n" + entry(10) + entry(11) + entry(12) + "1 1\n" + entry(21), {10, 21, 12}},
        {"0 3\n" + entry(10) + entry(11) + entry(12) + "1 2\n" + entry(21), {10, 21, -1}},
        // Negative slots are never stored.
        {"-1 3\n" + entry(10) + entry(11) + entry(12), {11, 12}},
        {"4 1\n" + entry(40, 'f'), {-1, -1, -1, -1, 40}},
        // Start and count near the 32-bit limit do not wrap around.
        {"2147483000 2000\n" + entry(10) + "0 1\n" + entry(5), {5}},
        {"-2147483000 2147483647\n" + entry(10) + "0 1\n" + entry(5), {5}},
        // An absurd count with a single entry does not make the table huge.
        {"0 2147483647\n" + entry(10), {10}},
    };
    for (const SubsectionCase &c : cases) {
        // The object before the table is required: a revision without objects is a syntax error,
        // as the failure cases show.
        const std::string text =
            kHeader + "1 0 obj 1 endobj\nxref\n" + c.table + "trailer << >> startxref 0 %%EOF\n";
        PDFXFile file;
        std::istringstream in;
        ASSERT_EQ(parseText(text, file, in).result, 0) << c.table;
        const PDFXXRefTable &table = *file.trailers.at(0)->xref;
        // Storage has to follow the entries that were really stored, not the count announced in
        // the text, which reaches 2147483647 in one case.
        EXPECT_LE(table.capacity, 16) << c.table;
        // Two slots beyond the expected ones are probed as well, and at() must answer null there.
        // For {10, 11, 12} slots 0 to 4 are read, and the empty slot 3 proves that the surplus
        // fourth entry did not spill over.
        for (size_t slot = 0; slot < c.expectedOffsets.size() + 2; ++slot) {
            const PDFXXRef *stored = table.at(static_cast<int32_t>(slot));
            const int expected = slot < c.expectedOffsets.size() ? c.expectedOffsets[slot] : -1;
            EXPECT_EQ(stored != nullptr ? stored->offset : -1, expected) << c.table << " slot " << slot;
        }
    }
}

TEST(PDFParserTest, EntryKindsAndGenerations)
{
    // The text stops right after %%EOF, so this also covers an end marker without a line break.
    // 65535 is the largest generation that fits 16 bits.
    const std::string text = kHeader + "1 0 obj 1 endobj\nxref\n0 2\n" + entry(0, 'f', 65535) +
                             entry(9, 'n', 3) + "trailer << >> startxref 0 %%EOF";
    PDFXFile file;
    std::istringstream in;
    ASSERT_EQ(parseText(text, file, in).result, 0);
    const PDFXXRefTable &table = *file.trailers.at(0)->xref;
    EXPECT_EQ(table.at(0)->kind, PDFXREF_FREE);
    EXPECT_EQ(table.at(0)->generation, 65535);
    EXPECT_EQ(table.at(1)->kind, PDFXREF_IN_USE);
    EXPECT_EQ(table.at(1)->generation, 3);
}

TEST(PDFParserTest, StreamsWithDirectAndIndirectLength)
{
    // The direct length covers data that itself holds an endstream keyword.
    const std::string data = "xx endstream\n yyyy";
    // Two traps besides the data: the /Length 999 inside /F belongs to the nested dictionary and
    // must not be used for the stream, and the keyword follows ">>" without a space and ends in CR
    // LF, both bytes of which come before the data.
    const std::string first =
        "1 0 obj << /Length " + std::to_string(data.size()) + " /F << /Length 999 >> >>stream\r\n";
    // Object 3, which holds this length, is defined after the stream, so the number is not yet
    // known when the scanner reaches the data.
    const std::string second = "2 0 obj << /Length 3 0 R >> stream\nplain bytes\nendstream\nendobj\n";
    const std::string body = first + data + "\nendstream\nendobj\n" + second + "3 0 obj 12 endobj\n";
    const std::string text = kHeader + body + revisionEnd(0, {0});
    PDFXFile file;
    std::istringstream in;
    ASSERT_EQ(parseText(text, file, in).result, 0);

    auto *direct = static_cast<PDFXStream *>(file.objects.at(1));
    ASSERT_EQ(direct->type, PDFX_STREAM);
    EXPECT_EQ(direct->dictionary->parent, direct);
    ASSERT_NE(direct->streamData, nullptr);
    EXPECT_EQ(direct->streamData->offset, static_cast<int32_t>(kHeader.size() + first.size()));
    // Parsing records where the data starts and which input it comes from, but reads none of it:
    // no filters have been applied and the raw length is still 0.
    EXPECT_EQ(direct->streamData->filtersApplied, -1);
    EXPECT_EQ(direct->streamData->source, &in);
    EXPECT_EQ(direct->streamData->rawLength, 0);
    EXPECT_DOUBLE_EQ(direct->lookup("/Length")->getNumber(), static_cast<double>(data.size()));

    auto *indirect = static_cast<PDFXStream *>(file.objects.at(2));
    ASSERT_EQ(indirect->type, PDFX_STREAM);
    EXPECT_EQ(indirect->lookup("/Length")->type, PDFX_REFERENCE);
    EXPECT_EQ(indirect->streamData->offset, static_cast<int32_t>(kHeader.size() + body.find("plain")));
}

TEST(PDFParserTest, StringTextIsTakenBeforeTheNextTokenIsScanned)
{
    // The token after each string is long enough to move the scanner's buffer.
    const std::string longName = "/" + std::string(50000, 'n');
    // The hex string <4142> stands for the bytes 0x41 and 0x42, hence "AB" below. A string value
    // still pointing into the old buffer would come out damaged once the 50001-byte name has been
    // scanned.
    const std::string text =
        kHeader + "1 0 obj [(abc) " + longName + " <4142> " + longName + "] endobj\n" + revisionEnd(1, {9});
    PDFXFile file;
    std::istringstream in;
    ASSERT_EQ(parseText(text, file, in).result, 0);
    auto *array = static_cast<PDFXArray *>(file.objects.at(1));
    ASSERT_EQ(array->items.count(), 4);
    EXPECT_STREQ(array->items.at(0)->getString(), "abc");
    EXPECT_EQ(std::strlen(array->items.at(1)->getName()), longName.size());
    EXPECT_STREQ(array->items.at(2)->getString(), "AB");
}

struct FailureCase {
    const char *what;
    std::string text;
};

// One result and one message cover every case, wherever the error sits. Some mark the edge of what
// is accepted: a subsection may have fewer entries than its count, but not zero. The direct length
// of 40 runs past the endstream that follows "abc" and lands inside the table entry, where no
// endstream is found.
TEST(PDFParserTest, SyntaxErrorsReturnOneAndKeepParseError)
{
    const std::string object = "1 0 obj 1 endobj\n";
    const std::string tail = revisionEnd(1, {9});
    const std::vector<FailureCase> cases = {
        {"empty input", ""},
        {"no header", object + tail},
        {"a reference as object body", kHeader + "1 0 obj 5 0 R endobj\n" + tail},
        {"a stray number after the end", kHeader + object + tail + "7\n"},
        {"a revision without objects", kHeader + object + tail + tail},
        {"an empty subsection", kHeader + object + "xref\n0 1\ntrailer << >> startxref 0 %%EOF"},
        {"a trailer without startxref", kHeader + object + "xref\n0 1\n" + entry(9) + "trailer << >> %%EOF"},
        {"a key without value", kHeader + "1 0 obj << /A /B /C >> endobj\n" + tail},
        {"a number as key", kHeader + "1 0 obj << 1 2 >> endobj\n" + tail},
        {"an unterminated string", kHeader + "1 0 obj (abc endobj\n" + tail},
        {"an unterminated array", kHeader + "1 0 obj [1 [2 << /K [3"},
        {"a stream running into the end", kHeader + "1 0 obj << /Length 5 0 R >> stream\nabc"},
        {"a direct length beyond the data",
         kHeader + "1 0 obj << /Length 40 >> stream\nabc\nendstream\nendobj\n" + tail},
        {"an error in the second revision",
         kHeader + object + tail + "2 0 obj << /K (x) >> endobj\nxref\n" + tail},
        {"startxref without its end marker", kHeader + object + "startxref\n9\n"},
        {"startxref alone before a table", kHeader + object + "startxref 9 %%EOF xref\n" + tail},
    };
    for (const FailureCase &c : cases) {
        // A fresh file and stream for each case, so one failure cannot influence the next.
        const Parsed parsed = parseText(c.text);
        EXPECT_EQ(parsed.result, 1) << c.what;
        EXPECT_EQ(parsed.message, "parse error") << c.what;
        EXPECT_EQ(parsed.printed, "") << c.what;
    }
}

TEST(PDFParserTest, RevisionsMayEndInStartxrefAlone)
{
    // A revision whose section is a cross-reference stream among its objects:
    // its trailer has no dictionary and no table until the stream is read.
    const std::string first = kHeader + "1 0 obj << /Type /XRef /Length 0 >> stream\nendstream\nendobj\n";
    const std::string second = "2 0 obj 2 endobj\n";
    // The 9 after startxref is the offset of object 1, the cross-reference stream that directly
    // follows the nine-byte header.
    const std::string text = first + "startxref\n9\n%%EOF\n" + second + revisionEnd(2, {0}, "/Size 3");
    PDFXFile file;
    std::istringstream in;
    ASSERT_EQ(parseText(text, file, in).result, 0);
    ASSERT_EQ(file.trailers.count(), 2);
    const PDFXTrailer *streamEnded = file.trailers.at(0);
    EXPECT_EQ(streamEnded->dictionary, nullptr);
    EXPECT_EQ(streamEnded->xref, nullptr);
    EXPECT_EQ(streamEnded->startxref, 9);
    EXPECT_EQ(streamEnded->position, static_cast<int32_t>(first.size()));
    EXPECT_NE(file.trailers.at(1)->xref, nullptr);
    // The first revision's ending, from startxref through %%EOF, is 18 bytes, so searching from 20
    // bytes on skips it and finds the startxref of the second revision.
    EXPECT_EQ(file.trailers.at(1)->position, static_cast<int32_t>(text.find("startxref", first.size() + 20)));
    EXPECT_NE(file.getObject(1), nullptr);
    EXPECT_NE(file.getObject(2), nullptr);
}

TEST(PDFParserTest, SingleValueMode)
{
    // For the cases with result 1 the type is a filler and is not compared.
    struct Case {
        std::string text;
        int result;
        uint8_t type;
    };
    const Case cases[] = {
        {"<< /A [1 2 (x)] /B 3 0 R >>", 0, PDFX_DICTIONARY},
        {"  42 ", 0, PDFX_NUMBER},
        {"[1 2 3 0 R]\n", 0, PDFX_ARRAY},
        // After the value: the end, endobj or (a trailer) startxref.
        {"(text) endobj 2 0 obj", 0, PDFX_STRING},
        {"<< /Size 3 >> startxref 9", 0, PDFX_DICTIONARY},
        {"(text) 2 0 obj", 1, PDFX_NULL},
        {"3 0 R", 1, PDFX_NULL},
        {"]", 1, PDFX_NULL},
        {"", 1, PDFX_NULL},
    };
    for (const Case &c : cases) {
        int result = -1;
        const std::unique_ptr<PDFXObject> value = parseValue(c.text, result);
        EXPECT_EQ(result, c.result) << c.text;
        // A bare reference such as "3 0 R" is among the failures, although the same text is
        // accepted inside an array or dictionary.
        if (c.result == 0) {
            ASSERT_NE(value, nullptr) << c.text;
            EXPECT_EQ(value->type, c.type) << c.text;
        }
    }
}

// Names up to 15 bytes are held in the value itself, longer ones apart: keys
// and values on both sides of that length, and escapes that make a long
// spelling short, come out as written.
TEST(PDFParserTest, NamesAndKeysOfEveryLengthKeepTheirText)
{
    // Counting the slash, the second to fifth names have 2, 15, 16 and 17 bytes, so the limit of
    // 15 is tested from both sides. The lone slash is a valid, empty name.
    const std::string names[] = {
        "/", "/A", "/ABCDEFGHIJKLMN", "/ABCDEFGHIJKLMNO", "/ABCDEFGHIJKLMNOP", "/" + std::string(300, 'n')};
    std::string text = "<<";
    // Each name serves as key and as value, so both ways of holding text are checked at each
    // length.
    for (const std::string &name : names)
        text += " " + name + " " + name;
    // Seventeen bytes written, seven once the escapes are decoded.
    text += " /K#41#42#43#44#45 /V#41#42#43#44#45 >>";
    int result = -1;
    const std::unique_ptr<PDFXObject> value = parseValue(text, result);
    ASSERT_EQ(result, 0);
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->type, PDFX_DICTIONARY);
    const auto &entries = static_cast<const PDFXDictionary &>(*value).entries;
    // Six names plus the escaped pair. Entries keep the order in which they were written, which is
    // why they can be compared by index.
    ASSERT_EQ(entries.count(), 7);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_STREQ(entries.items[i]->key.get(), names[i].c_str());
        EXPECT_STREQ(entries.items[i]->value->getName(), names[i].c_str());
        // Compares pointers: lookup must return the very object the entry owns, not an equal one.
        EXPECT_EQ(value->lookup(names[i].c_str()), entries.items[i]->value.get());
    }
    EXPECT_STREQ(entries.items[6]->key.get(), "/KABCDE");
    EXPECT_STREQ(entries.items[6]->value->getName(), "/VABCDE");
}

TEST(PDFParserTest, FailedParseLeavesTheFileEmpty)
{
    PDFXFile file;
    std::istringstream in;
    // The first revision is complete, but the object after it has no table or trailer behind it,
    // so the text ends in the middle of a second revision.
    const std::string text = kHeader + "1 0 obj 1 endobj\n" + revisionEnd(1, {9}) + "2 0 obj 2 endobj\n";
    ASSERT_EQ(parseText(text, file, in).result, 1);
    // A parse succeeds or fails as a whole: even object 1 and its trailer, which were read without
    // error, are not left in the file.
    EXPECT_EQ(file.objects.count(), 0);
    EXPECT_EQ(file.trailers.count(), 0);
}

TEST(PDFParserTest, NestingDepth)
{
    // 4900 levels need some 9800 stack entries: the stacks grow from 200 to
    // nearly the limit, and the nested value is destroyed without trouble.
    std::string deep = kHeader + "1 0 obj " + std::string(4900, '[') + std::string(4900, ']') + " endobj\n" +
                       revisionEnd(1, {9});
    PDFXFile file;
    std::istringstream in;
    EXPECT_EQ(parseText(deep, file, in).result, 0);

    // At about two stack entries a level, 6000 openers need some 12000, well past the limit that
    // 4900 levels nearly reach. The text is never closed, but the overflow comes first, so the
    // result is 2 and not the 1 of a syntax error.
    for (const char *opener : {"[", "<< /K "}) {
        std::string tooDeep = kHeader + "1 0 obj ";
        for (int i = 0; i < 6000; ++i)
            tooDeep += opener;
        const Parsed parsed = parseText(tooDeep);
        EXPECT_EQ(parsed.result, 2) << opener;
        EXPECT_EQ(parsed.message, "parser stack overflow") << opener;
        EXPECT_EQ(parsed.printed, "") << opener;
    }
}

TEST(PDFParserTest, HugeObjectNumbersAreBounded)
{
    // Object numbers from 8388608 (2 to the power of 23) upwards are dropped without failing the
    // parse, in object definitions and table entries alike. 4294967296 is 2 to the power of 32 and
    // would turn into 0 if cut to 32 bits.
    const std::string text = kHeader +
                             "2000000000 0 obj (far) endobj\n8388608 0 obj (just beyond) endobj\n"
                             "1 0 obj (kept) endobj\n4294967296 0 obj (wraps) endobj\n"
                             "xref\n2000000000 1\n" +
                             entry(9) + "8388608 1\n" + entry(9) + "1 1\n" + entry(9) +
                             "trailer << >> startxref 0 %%EOF\n";
    PDFXFile file;
    std::istringstream in;
    ASSERT_EQ(parseText(text, file, in).result, 0);
    EXPECT_EQ(file.objects.last, 1);
    // A small capacity shows that the large numbers were rejected before storage was reserved for
    // them.
    EXPECT_LE(file.objects.capacity, 16);
    EXPECT_STREQ(file.objects.at(1)->getString(), "kept");
    const PDFXXRefTable &table = *file.trailers.at(0)->xref;
    EXPECT_EQ(table.last, 1);
    EXPECT_LE(table.capacity, 16);
}

// The other side of the bound: 8388607 is one below the first rejected number and must work both
// as an object and as a table slot.
TEST(PDFParserTest, HighestObjectNumberIsStillStored)
{
    const std::string text = kHeader + "8388607 0 obj (top) endobj\nxref\n8388607 1\n" + entry(9) +
                             "trailer << >> startxref 0 %%EOF\n";
    PDFXFile file;
    std::istringstream in;
    ASSERT_EQ(parseText(text, file, in).result, 0);
    ASSERT_NE(file.objects.at(8388607), nullptr);
    EXPECT_STREQ(file.objects.at(8388607)->getString(), "top");
    ASSERT_NE(file.trailers.at(0)->xref->at(8388607), nullptr);
}

TEST(PDFParserTest, CrossReferenceSlotsAreBudgetedAcrossRevisions)
{
    // Each revision asks for a table of over eight million slots; after a few of
    // them further entries are dropped instead of allocating without end.
    std::string text = kHeader;
    for (int i = 0; i < 6; ++i)
        text += "1 0 obj 1 endobj\nxref\n8388000 1\n" + entry(9) + "trailer << >> startxref 0 %%EOF\n";
    PDFXFile file;
    std::istringstream in;
    ASSERT_EQ(parseText(text, file, in).result, 0);
    ASSERT_EQ(file.trailers.count(), 6);
    int64_t slots = 0;
    for (int i = 0; i < 6; ++i)
        slots += file.trailers.at(i)->xref->capacity;
    // The budget is 4 * 8388608 = 33554432 slots for the whole file. Six tables reaching slot
    // 8388000 would need at least 6 * 8388001 = 50328006, so they cannot all be granted.
    EXPECT_LE(slots, 4 * 8388608);
    EXPECT_NE(file.trailers.at(0)->xref->at(8388000), nullptr);
    // Running out of budget costs a revision its entries, not its table: xref still exists here
    // and its slot is simply empty.
    EXPECT_EQ(file.trailers.at(5)->xref->at(8388000), nullptr);
}

} // namespace
