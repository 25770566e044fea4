// Scanner speed: skipping stream data of known length, and tokenising object text.
#include "pdf/PDFLexer.h"
#include "pdf/PDFXFile.h"
#include "pdf/ParseContext.h"

#include "pdf/PDFParserGrammar.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>

namespace
{

// Reads straight from a string's bytes, so a run measures the scanner and not
// the copy of the input into a string stream.
class MemoryBuffer : public std::streambuf
{
  public:
    // Lays the read area over the string itself, so the string must outlive the buffer and stay
    // unchanged. Once the area is used up, the inherited underflow reports end of file. Seeking is
    // not overridden, so input can only be taken in order.
    explicit MemoryBuffer(const std::string &bytes)
    {
        char *begin = const_cast<char *>(bytes.data());
        setg(begin, begin, begin + bytes.size());
    }
};

std::string entry(int offset)
{
    // A row is exactly 20 characters: ten digits, a space, five digits, a space, the letter, a
    // space and a newline. Offset 9 starts with 0000000009.
    char line[32];
    std::snprintf(line, sizeof line, "%010d 00000 n \n", offset);
    return line;
}

// A file of count streams of length bytes each, with direct lengths, and a
// table that lists them.
std::string streamHeavyFile(int count, int length)
{
    std::string data;
    data.reserve(static_cast<size_t>(length));
    uint32_t seed = 12345;
    for (int i = 0; i < length; ++i) {
        // A small generator fills the data with the same bytes in every run. The high byte is used
        // because the low bits of such a generator repeat after short cycles.
        seed = seed * 1103515245u + 12345u;
        data.push_back(static_cast<char>(seed >> 24));
    }
    std::string text = "%PDF-1.4\n";
    std::string table = "xref\n1 " + std::to_string(count) + "\n";
    for (int i = 1; i <= count; ++i) {
        // Taken before the object is appended, so text.size() is the offset where it starts; the
        // first is 9, right after the header line.
        table += entry(static_cast<int>(text.size()));
        // /Length is the size of data alone. The newline before endstream is not counted, so a
        // reader that skips by length lands just in front of it.
        text += std::to_string(i) + " 0 obj << /Length " + std::to_string(length) +
                " /Filter /FlateDecode >>\nstream\n" + data + "\nendstream\nendobj\n";
    }
    return text + table + "trailer << /Size " + std::to_string(count + 1) + " >>\nstartxref\n0\n%%EOF\n";
}

// Object text without streams: dictionaries, arrays, numbers, names, strings, references.
std::string objectText(int count)
{
    // Beside plain values the text has escaped parentheses, a hexadecimal string, a negative
    // number, booleans and null, so many branches of the scanner are used.
    std::string text = "%PDF-1.4\n";
    for (int i = 1; i <= count; ++i) {
        text += std::to_string(i) +
                " 0 obj\n<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612.0 792.0] /Resources << /Font << /F1 "
                "12 0 R >> /ProcSet [/PDF /Text] >> /Contents 14 0 R /Title (Chapter \\(one\\) of the book) "
                "/ID <0123456789ABCDEF> /Rotate -90 /Open true /Next null >>\nendobj\n";
    }
    return text;
}

void BM_SkipStreamData(benchmark::State &state)
{
    // Built before timing. With 256 streams the file is about 16 MiB for the small argument and
    // 256 MiB for the large one, nearly all of it stream data.
    const std::string file = streamHeavyFile(256, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Reading uses up the buffer and parsing fills the target, so each pass needs new ones.
        // The context points to all of them and is therefore made last.
        MemoryBuffer buffer(file);
        std::istream in(&buffer);
        PDFLexer lexer(&in);
        PDFXFile target;
        ParseContext context{&lexer, &target, nullptr, &in};
        const int result = parse(context);
        if (result != 0)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(target.objects.last);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_SkipStreamData)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

void BM_TokeniseObjects(benchmark::State &state)
{
    const std::string file = objectText(20000);
    for (auto _ : state) {
        MemoryBuffer buffer(file);
        std::istream in(&buffer);
        PDFLexer lexer(&in);
        TokenValue value;
        int64_t tokens = 0;
        // A code of 0 marks the end of the input.
        for (int code = lexer.nextToken(value); code != 0; code = lexer.nextToken(value)) {
            // The text of a NAME token is an array handed to the caller. Without this delete the
            // names of all 20,000 objects would leak in each pass.
            if (code == NAME)
                delete[] value.text;
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_TokeniseObjects)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
