// Analysing every page of a document for its images: the cost should grow in
// proportion to the content, here measured over documents of 100 to 500 pages
// with the same content on every page.
#include "extract/pdfDocument.h"
#include "extract/pdfPage.h"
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

// Each page draws eight images at four sizes (inside and outside a form),
// paints forty paths in shades of gray and shows a few lines of text.
std::string buildDocument(const TempDir &dir, int pageCount)
{
    PdfBuilder pdf;
    const int font = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string xobjects;
    for (int i = 0; i < 4; ++i) {
        const int image =
            pdf.addStream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB "
                          "/BitsPerComponent 8",
                          std::string(48, static_cast<char>(i * 40)));
        xobjects += " /Im" + std::to_string(i) + " " + ref(image);
    }
    const int form = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject <<" +
                                       xobjects + " >> >>",
                                   "q 30 0 0 30 0 0 cm /Im0 Do /Im1 Do Q");
    xobjects += " /Fm0 " + ref(form);
    std::string content;
    for (int i = 0; i < 40; ++i)
        content += std::to_string(i / 40.0) + " g " + std::to_string(i) + " 0 10 10 re f\n";
    for (int i = 0; i < 8; ++i)
        content += "q " + std::to_string(10 * (i % 4 + 1)) + " 0 0 10 " + std::to_string(i * 12) +
                   " 100 cm /Im" + std::to_string(i % 4) + " Do Q\n";
    content += "/Fm0 Do\nBT /F1 10 Tf 72 700 Td (A few words of text on the page) Tj 0 -12 Td "
               "[(Kerned) -250 (words follow)] TJ ET\n";
    for (int p = 0; p < pageCount; ++p)
        pdf.addPage(content, "/Font << /F1 " + ref(font) + " >> /XObject <<" + xobjects + " >>");
    const std::string path = dir.file("bench.pdf");
    pdf.writeTo(path);
    return path;
}

void BM_AnalysePages(benchmark::State &state)
{
    TempDir dir;
    const std::string path = buildDocument(dir, static_cast<int>(state.range(0)));
    pdfDocument document;
    if (document.open(path.c_str()) != 0) {
        state.SkipWithError("document did not open");
        return;
    }
    const int32_t pages = document.getPageCount();
    int64_t images = 0;
    for (auto _ : state) {
        for (int32_t p = 0; p < pages; ++p) {
            pdfPage *page = document.getPage(p);
            images += page->getImageCount();
            page->release();
        }
    }
    state.SetComplexityN(pages);
    state.counters["pages"] = pages;
    state.counters["images/page"] =
        benchmark::Counter(static_cast<double>(images) / pages / state.iterations());
    state.counters["per_page"] =
        benchmark::Counter(static_cast<double>(pages) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_AnalysePages)
    ->Arg(100)
    ->Arg(250)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
