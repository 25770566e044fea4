#include "pdf/PDFLexer.h"

#include "pdf/PDFParserGrammar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace
{

// One scanned token with copies of everything it carried.
struct Scanned {
    int code = 0;
    int64_t first = 0;
    int64_t second = 0;
    int64_t tokenOffset = 0;
    double real = 0.0;
    std::string text;
    int64_t start = 0;    // tokenStart after the match
    int64_t position = 0; // position after the match
};

Scanned take(PDFLexer &lexer)
{
    TokenValue value;
    Scanned token;
    token.code = lexer.nextToken(value);
    token.first = value.first;
    token.second = value.second;
    token.tokenOffset = value.tokenOffset;
    token.real = value.real;
    if (token.code == STREAM_DATA)
        token.text.assign(value.text, static_cast<size_t>(value.second));
    else if (value.text != nullptr)
        token.text = value.text;
    else if (token.code == NAME)
        token.text = value.shortName;
    if (token.code == NAME)
        delete[] value.text;
    token.start = lexer.tokenStart;
    token.position = lexer.position;
    return token;
}

// Scans the whole input; echo receives the bytes no rule matched.
std::vector<Scanned> scanAll(const std::string &input, std::string *echoed = nullptr,
                             int32_t *endPosition = nullptr)
{
    std::istringstream in(input);
    std::ostringstream echo;
    PDFLexer lexer(&in, &echo);
    std::vector<Scanned> tokens;
    for (Scanned token = take(lexer); token.code != 0; token = take(lexer))
        tokens.push_back(token);
    if (echoed != nullptr)
        *echoed = echo.str();
    if (endPosition != nullptr)
        *endPosition = lexer.position;
    return tokens;
}

std::vector<int> codesOf(const std::vector<Scanned> &tokens)
{
    std::vector<int> codes;
    for (const Scanned &token : tokens)
        codes.push_back(token.code);
    return codes;
}

const std::string kHeader = "%PDF-1.4\n";

// Body text after a header: the header token is checked and dropped.
std::vector<Scanned> scanBody(const std::string &body, std::string *echoed = nullptr)
{
    std::vector<Scanned> tokens = scanAll(kHeader + body, echoed);
    EXPECT_FALSE(tokens.empty());
    if (!tokens.empty()) {
        EXPECT_EQ(tokens.front().code, PDF_HEADER);
        tokens.erase(tokens.begin());
    }
    return tokens;
}

struct CodeCase {
    std::string body;
    std::vector<int> codes;
    std::string echoed;
};

TEST(PDFLexerTest, RulesAndTheirPriorityInTheBody)
{
    const std::vector<CodeCase> cases = {
        {"12 0\nobj", {INTEGER, INTEGER}, "obj"},
        {"3 0\nR", {REFERENCE}, ""},
        {"[1 2 3 R]", {ARRAY_BEGIN, INTEGER, REFERENCE, ARRAY_END}, ""},
        {"0000000015 0000 n", {INTEGER, INTEGER}, "n"},
        {"+3", {INTEGER}, "+"},
        {"5.", {REAL}, ""},
        {".5", {REAL}, ""},
        {"-.5.", {REAL}, "."},
        // White space inside a hex string, line breaks included.
        {"<41 42>", {STRING}, ""},
        {"<41\r\n42\f\t>", {STRING}, ""},
        {"<<41 42>>", {DICT_BEGIN, INTEGER, INTEGER, DICT_END}, ""},
        {"<41 x>", {INTEGER}, "<x>"},
        {"truex", {BOOLEAN}, "x"},
        {"nullendobj", {NULL_VALUE, ENDOBJ}, ""},
        {"trailer<<>>startxref%%EOF xref", {TRAILER, DICT_BEGIN, DICT_END, STARTXREF, EOF_MARKER, XREF}, ""},
        {"<<>> <> <a0>", {DICT_BEGIN, DICT_END, STRING, STRING}, ""},
        {"streamx", {}, "streamx"},
        // Comments: a CR LF ending is taken whole together with the blank lines after it.
        {"% note\r\n\r\n7", {INTEGER}, ""},
        // Two percent signs: the first is echoed and the second starts a comment.
        {"%%x\n7", {INTEGER}, "%"},
        // A lone percent sign before a lone LF swallows the next line too.
        {"%\n12\n7", {INTEGER}, ""},
        {"%\r\n12", {INTEGER}, ""},
        {"%abc", {}, "%abc"},
        // End of input inside a string.
        {"(abc", {}, ""},
    };
    for (const CodeCase &c : cases) {
        std::string echoed;
        EXPECT_EQ(codesOf(scanBody(c.body, &echoed)), c.codes) << c.body;
        EXPECT_EQ(echoed, c.echoed) << c.body;
    }
}

TEST(PDFLexerTest, EchoesNulBytesAndFormFeeds)
{
    std::string echoed;
    const std::string odd("\0\f{}", 4);
    EXPECT_TRUE(scanBody(odd, &echoed).empty());
    EXPECT_EQ(echoed, odd);
}

// Comments are decided by whether a line end follows, however far ahead and
// whatever bytes (NUL included) lie before it.
TEST(PDFLexerTest, CommentsWithNulBytesAndDistantLineEnds)
{
    std::string farLine = "%x";
    for (int i = 0; i < 20000; ++i)
        farLine += std::string("a\0", 2);
    std::string manyPercents;
    for (int i = 0; i < 6000; ++i)
        manyPercents += std::string("%x\0", 3);
    const std::vector<CodeCase> cases = {
        {std::string("%a\0\0b\0\r\n7", 9), {INTEGER}, ""},
        // The line end lies beyond the first read and the first buffer.
        {farLine + "\n7", {INTEGER}, ""},
        {"%a%b%c\n7", {INTEGER}, ""},
        // No line end up to the end of the input: every percent sign is echoed
        // and the bytes after it are scanned as usual.
        {std::string("%a\0%b 7", 7), {INTEGER}, std::string("%a\0%b", 5)},
        {"%\n7", {INTEGER}, "%"},
        {manyPercents + "7", {INTEGER}, manyPercents},
        // A line end after the comment that fails does not revive it.
        {"%a 7", {INTEGER}, "%a"},
    };
    for (const CodeCase &c : cases) {
        std::string echoed;
        int32_t end = 0;
        std::vector<Scanned> tokens = scanAll(kHeader + c.body, &echoed, &end);
        ASSERT_FALSE(tokens.empty());
        tokens.erase(tokens.begin());
        EXPECT_EQ(codesOf(tokens), c.codes) << c.body.substr(0, 20);
        EXPECT_EQ(echoed, c.echoed) << c.body.substr(0, 20);
        EXPECT_EQ(end, static_cast<int32_t>(kHeader.size() + c.body.size()));
    }
}

TEST(PDFLexerTest, NulRunsInStringsAndStreamData)
{
    const std::string zeros(20000, '\0');
    const std::string body = "(a" + zeros + "b) stream\nc" + zeros + "d endstream\n7";
    std::vector<Scanned> tokens = scanBody(body);
    ASSERT_GE(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].code, STRING);
    EXPECT_EQ(tokens[0].position, static_cast<int32_t>(9 + zeros.size() + 4));
    EXPECT_EQ(tokens[1].code, STREAM);
    std::string data;
    size_t i = 2;
    for (; i < tokens.size() && tokens[i].code == STREAM_DATA; ++i)
        data += tokens[i].text;
    EXPECT_EQ(data, "c" + zeros + "d ");
    ASSERT_EQ(tokens.size(), i + 2);
    EXPECT_EQ(tokens[i].code, ENDSTREAM);
    EXPECT_EQ(tokens[i + 1].code, INTEGER);
}

TEST(PDFLexerTest, TokenValues)
{
    std::vector<Scanned> tokens = scanBody("12 0 obj 3\t 7 R 0000000015 00000 n 0000000123 65535 f\n"
                                           "-3.25 42 -7 true false /Type/Page /A#20B .41239 -.5 4.\n");
    ASSERT_EQ(tokens.size(), 15u);
    EXPECT_EQ(tokens[0].code, OBJ_HEADER);
    EXPECT_EQ(tokens[0].first, 12);
    EXPECT_EQ(tokens[0].second, 0);
    EXPECT_EQ(tokens[0].tokenOffset, 9);
    EXPECT_EQ(tokens[1].code, REFERENCE);
    EXPECT_EQ(tokens[1].first, 3);
    EXPECT_EQ(tokens[1].second, 7);
    EXPECT_EQ(tokens[2].code, XREF_IN_USE);
    EXPECT_EQ(tokens[2].first, 15);
    EXPECT_EQ(tokens[2].second, 0);
    EXPECT_EQ(tokens[3].code, XREF_FREE);
    EXPECT_EQ(tokens[3].first, 123);
    EXPECT_EQ(tokens[3].second, 65535);
    EXPECT_EQ(tokens[4].code, REAL);
    EXPECT_DOUBLE_EQ(tokens[4].real, -3.25);
    EXPECT_EQ(tokens[5].code, INTEGER);
    EXPECT_EQ(tokens[5].first, 42);
    EXPECT_EQ(tokens[6].first, -7);
    EXPECT_EQ(tokens[7].code, BOOLEAN);
    EXPECT_EQ(tokens[7].first, 1);
    EXPECT_EQ(tokens[8].first, 0);
    EXPECT_EQ(tokens[9].text, "/Type");
    EXPECT_EQ(tokens[10].text, "/Page");
    EXPECT_EQ(tokens[11].text, "/A B");
    EXPECT_DOUBLE_EQ(tokens[12].real, 0.41239);
    EXPECT_DOUBLE_EQ(tokens[13].real, -0.5);
    EXPECT_EQ(tokens[14].code, REAL);
    EXPECT_DOUBLE_EQ(tokens[14].real, 4.0);
}

// Integers, offsets in cross-reference lines included, are exact within 64
// bits (files over 2 GiB), and saturate beyond so that none wraps around.
TEST(PDFLexerTest, IntegersAreExactWithin64BitsAndSaturateBeyond)
{
    std::vector<Scanned> tokens = scanBody("99999999999 -99999999999 4294967297 0 obj 9999999999 00000 n "
                                           "4294967292 99999999999999999999 -99999999999999999999 "
                                           "4294967296 0 R");
    ASSERT_EQ(tokens.size(), 8u);
    EXPECT_EQ(tokens[0].first, 99999999999LL);
    EXPECT_EQ(tokens[1].first, -99999999999LL);
    EXPECT_EQ(tokens[2].code, OBJ_HEADER);
    EXPECT_EQ(tokens[2].first, 4294967297LL);
    EXPECT_EQ(tokens[3].code, XREF_IN_USE);
    EXPECT_EQ(tokens[3].first, 9999999999LL);
    EXPECT_EQ(tokens[4].first, 4294967292LL);
    EXPECT_EQ(tokens[5].first, INT64_MAX);
    EXPECT_EQ(tokens[6].first, -INT64_MAX);
    EXPECT_EQ(tokens[7].code, REFERENCE);
    EXPECT_EQ(tokens[7].first, 4294967296LL);
}

TEST(PDFLexerTest, HeaderOnlyAtLineStart)
{
    std::vector<Scanned> tokens = scanAll("%PDF-1.7\n");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].code, PDF_HEADER);
    EXPECT_DOUBLE_EQ(tokens[0].real, 1.7);
    EXPECT_EQ(tokens[0].position, 8); // the line end is not part of the token

    // After other bytes on the same line the header text is scanned as tokens;
    // comments are not recognised before the header.
    std::string echoed;
    EXPECT_EQ(codesOf(scanAll("x %PDF-1.4", &echoed)), std::vector<int>{REAL});
    EXPECT_EQ(echoed, "x%PDF");

    // A carriage return ends a line, and the header may follow junk lines.
    tokens = scanAll("junk\r%PDF-1.3\n");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].code, PDF_HEADER);
    EXPECT_EQ(tokens[0].start, 5);
}

TEST(PDFLexerTest, LiteralStringsKeepTheirWholeTextAndCount)
{
    const std::string body = "(a(b)c) (a\\)b) (\\\\) (x\ny) 5";
    std::vector<Scanned> tokens = scanBody(body);
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0].code, STRING);
    EXPECT_EQ(tokens[0].text, "(a(b)c)");
    EXPECT_EQ(tokens[0].position, 9 + 7);
    // tokenStart follows the last match: the closing parenthesis.
    EXPECT_EQ(tokens[0].start, 9 + 6);
    EXPECT_EQ(tokens[1].text, "(a\\)b)");
    EXPECT_EQ(tokens[2].text, "(\\\\)");
    EXPECT_EQ(tokens[3].text, "(x\ny)");
    EXPECT_EQ(tokens[4].code, INTEGER);
    EXPECT_EQ(tokens[4].start, static_cast<int32_t>(9 + body.size() - 1));

    // A backslash as the very last byte of the input is echoed; the string is lost.
    std::string echoed;
    EXPECT_TRUE(scanBody("(ab\\", &echoed).empty());
    EXPECT_EQ(echoed, "\\");
}

TEST(PDFLexerTest, StreamKeywordDataAndEndstream)
{
    // Without a skip, the data comes back as chunks; e and NUL bytes are carried
    // into the chunk that follows them.
    const std::string body = std::string("stream\r\nab") + '\0' + "cde endstreamx endstream\r\n\n7";
    std::vector<Scanned> tokens = scanBody(body);
    ASSERT_GE(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].code, STREAM);
    EXPECT_EQ(tokens[0].second, 9 + 8);
    std::string data;
    size_t i = 1;
    for (; i < tokens.size() && tokens[i].code == STREAM_DATA; ++i)
        data += tokens[i].text;
    EXPECT_EQ(data, std::string("ab\0cde endstreamx ", 18));
    ASSERT_EQ(tokens.size(), i + 2);
    EXPECT_EQ(tokens[i].code, ENDSTREAM);
    EXPECT_EQ(tokens[i].start, static_cast<int32_t>(9 + 8 + 18));
    EXPECT_EQ(tokens[i + 1].code, INTEGER);
}

TEST(PDFLexerTest, StreamDataStartsAfterOneLineEnd)
{
    // Data that itself begins with white space (raw samples, encrypted bytes)
    // keeps those bytes: only the keyword's own line end is consumed.
    struct Case {
        std::string keyword;
        std::string data;
    };
    const std::vector<Case> cases = {{"stream\r\n", "\n\t x"},
                                     {"stream\n", "\r\n x"},
                                     {"stream\r", "\t\r x"},
                                     {"stream  \n", "\n x"},
                                     {"stream ", "x \n"}};
    for (const Case &c : cases) {
        const std::string body = c.keyword + c.data + " endstream\n";
        const std::vector<Scanned> tokens = scanBody(body);
        ASSERT_FALSE(tokens.empty()) << c.keyword;
        EXPECT_EQ(tokens[0].code, STREAM);
        EXPECT_EQ(tokens[0].second, static_cast<int32_t>(kHeader.size() + c.keyword.size())) << c.keyword;
    }
}

TEST(PDFLexerTest, PositionCountsEveryByte)
{
    const std::string input =
        std::string("junk %PDF-1.0\n%PDF-1.5\r\n% c\n1 0 obj << /K (a(b\\)c) /L [1 2.5 3 0 R] "
                    ">> endobj\nstream\nabc") +
        '\0' + "ee\xff endstream\n(unterminated";
    int32_t end = 0;
    scanAll(input, nullptr, &end);
    EXPECT_EQ(end, static_cast<int32_t>(input.size()));
}

// Scans header + padding + "stream\n" + data + "endstream\n7", skipping the data.
void checkSkip(size_t padding, size_t length)
{
    std::string data;
    for (size_t i = 0; i < length; ++i)
        data.push_back(static_cast<char>("endstream\n\0\r(%"[i % 14]));
    const std::string input = kHeader + std::string(padding, ' ') + "stream\n" + data + "endstream\n7";
    std::istringstream in(input);
    PDFLexer lexer(&in);
    ASSERT_EQ(take(lexer).code, PDF_HEADER);
    const Scanned stream = take(lexer);
    ASSERT_EQ(stream.code, STREAM);
    const int32_t dataOffset = static_cast<int32_t>(kHeader.size() + padding + 7);
    EXPECT_EQ(stream.second, dataOffset);
    lexer.skip(static_cast<int32_t>(length));
    EXPECT_EQ(lexer.position, dataOffset + static_cast<int32_t>(length));
    const Scanned end = take(lexer);
    EXPECT_EQ(end.code, ENDSTREAM) << padding << " " << length;
    EXPECT_EQ(end.start, dataOffset + static_cast<int32_t>(length));
    const Scanned seven = take(lexer);
    EXPECT_EQ(seven.code, INTEGER);
    EXPECT_EQ(seven.first, 7);
    EXPECT_EQ(take(lexer).code, 0);
    EXPECT_EQ(lexer.position, static_cast<int32_t>(input.size()));
}

TEST(PDFLexerTest, SkipAcrossBufferBoundaries)
{
    // The first read brings 8192 bytes; the data starts just before, at and
    // after that boundary and runs across several later reads.
    for (size_t padding : {size_t{0}, size_t{8160}, size_t{8176}, size_t{8200}}) {
        for (size_t length : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{8191}, size_t{8192},
                              size_t{16385}, size_t{100000}})
            checkSkip(padding, length);
    }
}

TEST(PDFLexerTest, SkipStopsAtEndOfInput)
{
    const std::string input = kHeader + "stream\nabc";
    std::istringstream in(input);
    PDFLexer lexer(&in);
    take(lexer);
    ASSERT_EQ(take(lexer).code, STREAM);
    lexer.skip(2000000000);
    EXPECT_EQ(lexer.position, static_cast<int32_t>(input.size()));
    EXPECT_EQ(take(lexer).code, 0);

    // A negative length skips nothing.
    std::istringstream again(input);
    PDFLexer second(&again);
    take(second);
    take(second);
    second.skip(-5);
    const Scanned chunk = take(second);
    EXPECT_EQ(chunk.code, STREAM_DATA);
    EXPECT_EQ(chunk.text, "abc");
}

// Long runs are passed over by seeking; the count and the line state after
// them are those of reading every byte.
TEST(PDFLexerTest, LongSkipsSeekAndCountExactly)
{
    for (const char last : {'\n', 'x'}) {
        std::string data(3 * 1024 * 1024 + 17, 'a');
        data.back() = last;
        const std::string input = kHeader + "stream\n" + data + "%PDF-1.7\nendstream\n42";
        std::istringstream in(input);
        PDFLexer lexer(&in);
        take(lexer);
        ASSERT_EQ(take(lexer).code, STREAM);
        lexer.skip(static_cast<int64_t>(data.size()));
        EXPECT_EQ(lexer.position, static_cast<int64_t>(kHeader.size() + 7 + data.size()));
        // The bytes after the run are scanned as the rest of the data.
        const Scanned next = take(lexer);
        EXPECT_EQ(next.code, STREAM_DATA) << last;
    }
}

// A buffer fitted to a short input grows like the standard one: the tokens,
// their texts and positions do not depend on its size.
TEST(PDFLexerTest, AFittedBufferScansAsTheStandardOne)
{
    const std::string body = "<< /Type /Annot /Rect [0 0 612.5 -.5] /A << /S /GoTo /D (chapter.1\\(x\\)) >> "
                             "/" +
                             std::string(100, 'N') +
                             " 3 0 R /H <4142 43> >> % note\n"
                             "(" +
                             std::string(300, 's') + ") 12 0 obj true endobj stream\nab";
    const auto scan = [&body](int64_t fitted) {
        std::istringstream in(body);
        PDFLexer lexer(&in);
        lexer.startInBody();
        if (fitted >= 0)
            lexer.fitBufferTo(fitted);
        std::vector<Scanned> tokens;
        for (Scanned token = take(lexer); token.code != 0; token = take(lexer))
            tokens.push_back(token);
        return tokens;
    };
    const std::vector<Scanned> standard = scan(-1);
    ASSERT_GT(standard.size(), 20u);
    for (const int64_t fitted : {int64_t{0}, int64_t{5}, int64_t{40}, static_cast<int64_t>(body.size())}) {
        const std::vector<Scanned> tokens = scan(fitted);
        ASSERT_EQ(tokens.size(), standard.size()) << fitted;
        for (size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].code, standard[i].code) << fitted << " " << i;
            EXPECT_EQ(tokens[i].text, standard[i].text) << fitted << " " << i;
            EXPECT_EQ(tokens[i].first, standard[i].first) << fitted << " " << i;
            EXPECT_EQ(tokens[i].start, standard[i].start) << fitted << " " << i;
            EXPECT_EQ(tokens[i].position, standard[i].position) << fitted << " " << i;
        }
    }
}

TEST(PDFLexerTest, LongTokensGrowTheBuffer)
{
    const std::string longName = "/" + std::string(40000, 'N');
    std::string longString = "(";
    for (int i = 0; i < 5000; ++i)
        longString += "ab(c)\\)\\n\r\n";
    longString += ")";
    const std::string longChunk(70000, 'z');
    const std::string body = longName + " " + longString + " stream\n" + longChunk + "e";
    std::vector<Scanned> tokens = scanBody(body);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].text, longName);
    EXPECT_EQ(tokens[1].text, longString);
    EXPECT_EQ(tokens[1].position, static_cast<int32_t>(9 + longName.size() + 1 + longString.size()));
    EXPECT_EQ(tokens[3].code, STREAM_DATA);
    EXPECT_EQ(tokens[3].second, 70000);
    EXPECT_EQ(tokens[3].text, longChunk);
}

TEST(PDFLexerTest, StreamInFailedStateGivesEndOfInput)
{
    std::istringstream in(kHeader);
    in.setstate(std::ios::failbit);
    PDFLexer lexer(&in);
    TokenValue value;
    EXPECT_EQ(lexer.nextToken(value), 0);
}

// A stream buffer whose reads fail hard.
class BrokenBuffer : public std::streambuf
{
  protected:
    int_type underflow() override { throw std::ios_base::failure("device error"); }
};

TEST(PDFLexerTest, HardReadErrorEndsTheInputAndIsRecorded)
{
    BrokenBuffer buffer;
    std::istream in(&buffer);
    PDFLexer lexer(&in);
    TokenValue value;
    EXPECT_EQ(lexer.nextToken(value), 0);
    EXPECT_TRUE(lexer.readFailed);
    EXPECT_EQ(lexer.nextToken(value), 0);
    lexer.skip(100);
    EXPECT_EQ(lexer.position, 0);
}

} // namespace
