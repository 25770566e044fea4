// The report against the analysis it is built on: Inspect over a 500-page
// document should cost at most 1.2 times opening the document and running the
// content interpreter over every page without writing anything.
#include "content/ContentInterpreter.h"
#include "content/PageResources.h"
#include "content/PdfValue.h"
#include "filters/FilterDecoder.h"
#include "inspect/Inspect.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

constexpr int pageCount = 500;

// Reference text for an object of generation 0: 12 gives "12 0 R".
std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// Each page draws eight images (some inside a form), paints forty paths in
// shades of gray, shows text in two fonts and strokes a few lines.
const std::string &documentPath()
{
    // Static like the path, so the directory object outlives the lambda that writes into it and
    // later calls can return the same file.
    static TempDir dir;
    // The lambda runs on the first call only, so both benchmarks read one and the same document.
    static const std::string path = [] {
        PdfBuilder pdf;
        const int helvetica = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        const int times = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>");
        pdf.setInfo(pdf.addObject("<< /Creator (Benchmark) /Producer (PdfBuilder) >>"));
        std::string xobjects;
        for (int i = 0; i < 4; ++i) {
            // 4 x 4 pixels of three bytes each make the 48 bytes. The fill values are 0, 40, 80
            // and 120, so the four images differ.
            const int image =
                pdf.addStream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8",
                              std::string(48, static_cast<char>(i * 40)));
            xobjects += " /Im" + std::to_string(i) + " " + ref(image);
        }
        // The form is made before /Fm0 joins the list, so its resources name the four images but
        // not the form itself. Adding the entry first would make the form refer to itself.
        const int form = pdf.addStream(
            "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject <<" + xobjects + " >> >>",
            "q 30 0 0 30 0 0 cm /Im0 Do /Im1 Do Q");
        xobjects += " /Fm0 " + ref(form);
        std::string content;
        // The gray level runs from 0 to 39 / 40 = 0.975, so every fill sets a new colour, and each
        // square sits one unit right of the last.
        for (int i = 0; i < 40; ++i)
            content += std::to_string(i / 40.0) + " g " + std::to_string(i) + " 0 10 10 re f\n";
        for (int i = 0; i < 4; ++i)
            content += std::to_string(i + 1) + " w 1 0 0 RG 0 " + std::to_string(i * 20) + " m 100 0 l S\n";
        // i % 4 cycles through the images and the widths 10 to 40, so each image is drawn twice at
        // different places. The q and Q around it keep one scaling from adding to the next.
        for (int i = 0; i < 8; ++i)
            content += "q " + std::to_string(10 * (i % 4 + 1)) + " 0 0 10 " + std::to_string(i * 12) +
                       " 100 cm /Im" + std::to_string(i % 4) + " Do Q\n";
        content += "/Fm0 Do\nBT /F1 10 Tf 72 700 Td (A few words of text on the page) Tj 0 -12 Td "
                   "[(Kerned) -250 (words follow)] TJ /F2 14 Tf 1 0 0 rg (Heading) Tj ET\n";
        // All pages use the same content text, fonts and XObjects; only the number of pages scales
        // the work.
        for (int p = 0; p < pageCount; ++p)
            pdf.addPage(content, "/Font << /F1 " + ref(helvetica) + " /F2 " + ref(times) + " >> /XObject <<" +
                                     xobjects + " >>");
        const std::string file = dir.file("inspect_bench.pdf");
        pdf.writeTo(file);
        return file;
    }();
    return path;
}

// Runs the interpreter over every page below node; returns the records made.
int64_t analyseTree(PDFXFile &file, PDFXDictionary *node, int depth)
{
    const PDFXArray *kids = asArray(node->lookup("/Kids"));
    // The depth limit ends the recursion even when a tree leads back to itself.
    if (kids == nullptr || depth > 32)
        return 0;
    int64_t records = 0;
    for (int32_t i = 0; i < kids->items.count(); ++i) {
        PDFXDictionary *kid = asDictionary(resolveValue(&file, kids->items.at(i)));
        if (kid == nullptr)
            continue;
        // Having /Kids is what makes a node an inner one; /Type is not consulted, and any other
        // dictionary is taken as a page.
        if (kid->lookup("/Kids") != nullptr) {
            records += analyseTree(file, kid, depth + 1);
            continue;
        }
        const PageResources resources = findResources(&file, kid);
        PDFXObject *contents = lookupResolved(&file, kid, "/Contents");
        if (contents == nullptr)
            continue;
        // Each page starts from the identity matrix and empty arrays, so no state or record
        // carries over from the page before.
        double ctm[6] = {1, 0, 0, 1, 0, 0};
        xmlTextArray texts;
        xmlArtArray arts;
        xmlImageArray images;
        // The last argument is where words would be collected; null leaves them out.
        interpretContent(&file, contents, resources.fonts, resources.xobjects, resources.colorSpaces, ctm,
                         texts, arts, images, nullptr);
        records += texts.count() + arts.count() + images.count();
    }
    return records;
}

void BM_AnalysisOnly(benchmark::State &state)
{
    // Fetched before the loop so that building and writing the document is not timed.
    const std::string &path = documentPath();
    int64_t records = 0;
    for (auto _ : state) {
        // A new file object in each pass makes opening part of the measured time.
        PDFXFile file;
        file.decoder = &FilterDecoder::standard();
        // Zero means success. After SkipWithError the function has to leave the loop itself, hence
        // the return.
        if (file.open(path.c_str()) != 0) {
            state.SkipWithError("document did not open");
            return;
        }
        PDFXDictionary *root = asDictionary(file.getTrailerValue("/Root", true));
        PDFXDictionary *pages = asDictionary(lookupResolved(&file, root, "/Pages"));
        if (pages != nullptr)
            records += analyseTree(file, pages, 0);
    }
    // records adds up over all passes, so dividing by the iterations gives the count for one run,
    // a number that should stay the same while the work does.
    state.counters["records/run"] = benchmark::Counter(static_cast<double>(records) / state.iterations());
}
BENCHMARK(BM_AnalysisOnly)->Unit(benchmark::kMillisecond);

// Receives the report in pieces and adds up their lengths. userData must point to an int64_t. The
// terminator ends the loop before the increment, so "abc" adds 3 and an empty piece adds 0.
int countBytes(const char *fragment, void *userData)
{
    auto *bytes = static_cast<int64_t *>(userData);
    while (*fragment++ != '\0')
        ++*bytes;
    return 0;
}

void BM_Inspect(benchmark::State &state)
{
    const std::string &path = documentPath();
    int64_t bytes = 0;
    for (auto _ : state) {
        // The report is only counted, not stored or written, so output cost stays out of the
        // comparison.
        if (Inspect(path.c_str(), countBytes, &bytes) != 0) {
            state.SkipWithError("report failed");
            return;
        }
    }
    state.counters["report_bytes/run"] = benchmark::Counter(static_cast<double>(bytes) / state.iterations());
}
BENCHMARK(BM_Inspect)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
