// Content interpretation speed: a content stream of several megabytes of mixed
// operators (paths, colours, saves, text, images), with and without words, and
// the time for N pages of content, which should grow linearly with N.
#include "../tests/content/ContentFixtures.h"
#include "content/ContentInterpreter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Each q has its Q and each BT its ET, and the one cm outside a q is the identity. Repeating the
// block therefore neither deepens the saved states nor moves the matrix, and all copies cost about
// the same.
const char *const mixedBlock = "q 1 0 0 1 10 20 cm 0.5 0.2 0.1 rg 0 0 m 100 100 l 50 20 l h f Q\n"
                               "BT /F1 12 Tf 1 0 0 1 72 700 Tm (Some text on the page) Tj 0 -14 Td\n"
                               "[(Kerned) -20 (text) -400 (and a gap)] TJ T* (another line) Tj ET\n"
                               "0 0 1 RG 2 w 10 10 m 200 200 l 300 10 400 50 500 10 c S\n"
                               "q 0 0 m 10 0 l 10 10 l W n 100 0 0 50 30 40 cm /Im1 Do Q\n"
                               "0.25 g 0 0 100 100 re B 1 0 0 1 0 0 cm 0 0 0 1 k 0.3 K\n";

// Holds the file with one image and one font, plus the dictionaries that content streams look them
// up in.
struct Document {
    Document()
    {
        // The image has a size and a filter but no data, so there are no samples to inflate.
        image = doc.addStream("<< /Subtype /Image /Width 200 /Height 100 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8 /Filter /FlateDecode >>",
                              "");
        font = doc.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        // /Im1 here and /F1 below must match the names mixedBlock uses, or its Do and Tf would
        // find nothing.
        xobjects = doc.dictionary("<< /Im1 " + ref(image) + " >>");
        fonts = doc.dictionary("<< /F1 " + ref(font) + " >>");
    }

    // Appends whole blocks until the size is reached, so the text never ends inside an operator.
    // It overshoots by less than one block, which the 512 spare bytes cover.
    PDFXStream *content(size_t bytes)
    {
        std::string text;
        text.reserve(bytes + 512);
        while (text.size() < bytes)
            text += mixedBlock;
        return doc.stream("<< >>", text);
    }

    // Matrix and result arrays are new in each call, so passes do not build on each other and
    // filling the arrays is part of the time.
    void interpret(PDFXStream *content, bool withWords)
    {
        double ctm[6] = {1, 0, 0, 1, 0, 0};
        xmlTextArray texts;
        xmlArtArray arts;
        xmlImageArray images;
        xmlWordArray words;
        interpretContent(&doc.file, content, fonts, xobjects, nullptr, ctm, texts, arts, images,
                         withWords ? &words : nullptr);
        benchmark::DoNotOptimize(images.count());
    }

    FixtureFile doc;
    int image = 0;
    int font = 0;
    PDFXDictionary *xobjects = nullptr;
    PDFXDictionary *fonts = nullptr;
};

void BM_InterpretLargeContent(benchmark::State &state)
{
    Document document;
    // The argument is in MiB: 4 << 20 is 4,194,304 bytes.
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    PDFXStream *content = document.content(bytes);
    const bool withWords = state.range(1) != 0;
    for (auto _ : state)
        document.interpret(content, withWords);
    // Uses the real length, since content() goes a little past the size asked for.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * content->getDecodedLength());
    state.SetLabel(withWords ? "with words" : "without words");
}
// The two 4 MiB runs show what collecting words costs; the 16 MiB run shows whether that cost
// grows in step with the input.
BENCHMARK(BM_InterpretLargeContent)->Args({4, 0})->Args({4, 1})->Args({16, 1})->Unit(benchmark::kMillisecond);

// N pages of 64 KB content each, every page a run of its own, as the page
// analysis does it.
void BM_InterpretPages(benchmark::State &state)
{
    Document document;
    const auto pages = static_cast<size_t>(state.range(0));
    std::vector<PDFXStream *> contents;
    // Every page gets its own stream, all built before timing starts.
    for (size_t i = 0; i < pages; ++i)
        contents.push_back(document.content(64 << 10));
    int64_t bytes = 0;
    for (auto _ : state) {
        for (PDFXStream *content : contents)
            document.interpret(content, true);
    }
    // Summed once after the loop and then multiplied by the iterations; summing inside it would
    // count the passes twice.
    for (PDFXStream *content : contents)
        bytes += content->getDecodedLength();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.SetComplexityN(state.range(0));
}
// Runs 8, 16, 64, 256 and 512 pages, then fits the times to a straight line in N. A poor fit
// points to work that grows faster than the page count.
BENCHMARK(BM_InterpretPages)
    ->RangeMultiplier(4)
    ->Range(8, 512)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
