// The page analysis asked for what its caller needs: a text-heavy page
// analysed for extraction (images only) against the same page with words,
// texts and vector art; and the window's open of a 50-page file, which counts
// every image before decoding them, with one analysis per page (the count
// keeps each analysis) against counting, dropping and analysing again.
#include "content/PageAnalysis.h"
#include "extract/pdfDocument.h"
#include "extract/pdfPage.h"
#include "extract/xmlDocument.h"
#include "extract/xmlPage.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// pageCount pages of about fifty lines of kerned text each, with two images
// and a few rules.
std::string buildTextDocument(const TempDir &dir, int pageCount)
{
    PdfBuilder pdf;
    const int font = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    const int image =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8",
                      std::string(16, '\x40'));
    std::string content = "q 100 0 0 50 72 720 cm /Im1 Do Q q 50 0 0 50 300 720 cm /Im1 Do Q\n";
    content += "BT /F1 10 Tf 12 TL 72 700 Td\n";
    for (int line = 0; line < 50; ++line)
        content += "[(The quick brown fox) -250 (jumps over the lazy dog, line ) " + std::to_string(line) +
                   " (and more words follow here)] TJ T*\n(A second run of plain words on the line) Tj T*\n";
    content += "ET 0.5 w 72 100 m 540 100 l S 0 0 1 rg 72 90 468 2 re f\n";
    for (int p = 0; p < pageCount; ++p)
        pdf.addPage(content, "/Font << /F1 " + ref(font) + " >> /XObject << /Im1 " + ref(image) + " >>");
    const std::string path = dir.file("text.pdf");
    pdf.writeTo(path);
    return path;
}

void analyseEveryPage(benchmark::State &state, uint8_t kinds)
{
    TempDir dir;
    const int pageCount = 20;
    pdfDocument document;
    if (document.open(buildTextDocument(dir, pageCount).c_str()) != 0) {
        state.SkipWithError("document did not open");
        return;
    }
    xmlDocument *file = document.document();
    const int32_t pages = document.getPageCount();
    for (auto _ : state) {
        for (int32_t p = 0; p < pages; ++p) {
            PageAnalysis analysis;
            analysePage(file, document.getPage(p)->page().pageDictionary, kinds, analysis);
            benchmark::DoNotOptimize(analysis.images.count());
        }
    }
    state.counters["pages"] = pages;
    state.counters["per_page"] =
        benchmark::Counter(static_cast<double>(pages) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TextPagesForExtraction(benchmark::State &state)
{
    analyseEveryPage(state, PAGE_IMAGES);
}
BENCHMARK(BM_TextPagesForExtraction)->Unit(benchmark::kMillisecond);

void BM_TextPagesWithWords(benchmark::State &state)
{
    analyseEveryPage(state, PAGE_EVERYTHING);
}
BENCHMARK(BM_TextPagesWithWords)->Unit(benchmark::kMillisecond);

void BM_TextPagesForTheReport(benchmark::State &state)
{
    analyseEveryPage(state, PAGE_REPORT);
}
BENCHMARK(BM_TextPagesForTheReport)->Unit(benchmark::kMillisecond);

// The window's open without the window: count every image, then fetch each
// one, page by page. onePass counts with getImageTotal, which keeps the
// analyses; otherwise each page is counted, released and analysed again.
void openFiftyPages(benchmark::State &state, bool onePass)
{
    TempDir dir;
    const std::string path = buildTextDocument(dir, 50);
    int64_t images = 0;
    for (auto _ : state) {
        pdfDocument document;
        if (document.open(path.c_str()) != 0) {
            state.SkipWithError("document did not open");
            return;
        }
        const int32_t pages = document.getPageCount();
        int64_t total = 0;
        if (onePass) {
            total = document.getImageTotal();
        } else {
            for (int32_t p = 0; p < pages; ++p) {
                total += document.getPage(p)->getImageCount();
                document.getPage(p)->release();
            }
        }
        for (int32_t p = 0; p < pages; ++p) {
            pdfPage *page = document.getPage(p);
            const int32_t count = page->getImageCount();
            for (int32_t i = 0; i < count; ++i)
                benchmark::DoNotOptimize(page->getImage(i));
            images += count;
            page->release();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["images"] = benchmark::Counter(static_cast<double>(images) / state.iterations());
}

void BM_OpenFiftyPagesOneAnalysisEach(benchmark::State &state)
{
    openFiftyPages(state, true);
}
BENCHMARK(BM_OpenFiftyPagesOneAnalysisEach)->Unit(benchmark::kMillisecond);

void BM_OpenFiftyPagesAnalysedTwice(benchmark::State &state)
{
    openFiftyPages(state, false);
}
BENCHMARK(BM_OpenFiftyPagesAnalysedTwice)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
