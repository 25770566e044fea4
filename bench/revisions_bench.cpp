// Opening a file of many incremental updates: every revision redefines the
// same two objects, so each object has one definition per revision and the
// trailers form one long /Prev chain. The time should grow linearly with the
// number of revisions.
#include "pdf/PDFXFile.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

std::string entry(size_t offset)
{
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    return line;
}

// A file of count revisions: the first defines the catalog, an empty page tree
// and a counter, every later one redefines the counter and the page tree.
std::string manyRevisions(int count)
{
    std::string text = "%PDF-1.4\n";
    size_t previous = 0;
    for (int r = 0; r < count; ++r) {
        std::string table = "xref\n";
        if (r == 0) {
            const size_t catalog = text.size();
            text += "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
            table += "1 1\n" + entry(catalog);
        }
        const size_t pages = text.size();
        text += "2 0 obj << /Type /Pages /Kids [] /Count 0 /Revision " + std::to_string(r) + " >> endobj\n";
        const size_t counter = text.size();
        text += "3 0 obj " + std::to_string(r) + " endobj\n";
        table += "2 2\n" + entry(pages) + entry(counter);
        const size_t xref = text.size();
        text += table + "trailer << /Size 4 /Root 1 0 R";
        if (r > 0)
            text += " /Prev " + std::to_string(previous);
        text += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        previous = xref;
    }
    return text;
}

void BM_OpenRevisions(benchmark::State &state)
{
    TempDir dir;
    const std::string path = dir.file("revisions.pdf");
    const int count = static_cast<int>(state.range(0));
    std::ofstream(path, std::ios::binary) << manyRevisions(count);
    for (auto _ : state) {
        PDFXFile file;
        const int result = file.open(path.c_str());
        if (result != 0 || file.trailers.count() != count) {
            state.SkipWithError("open failed");
            break;
        }
        benchmark::DoNotOptimize(file.getObject(3));
    }
    state.SetComplexityN(count);
}

} // namespace

BENCHMARK(BM_OpenRevisions)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
