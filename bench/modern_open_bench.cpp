// Opening a 1,000-page document and listing every page's images, written
// three ways with the same objects: a classic file (one table), a file in the
// style of pdfTeX (the objects that are not streams in object streams of 100,
// a cross-reference stream), and that file without its cross-reference
// stream, which the reader has to repair from the body. The open is timed with
// the listing, so that decoding object streams on demand cannot hide its cost.
#include "extract/pdfDocument.h"
#include "extract/pdfPage.h"
#include "support/FixtureEncoding.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{

// Must stay a multiple of 100, because documentObjects makes kPages / 100 nodes of 100 pages each:
// 1050 would give 1000 pages under a root /Count of 1050.
constexpr int kPages = 1000;

// For a stream, body leaves out the << >>, which objectText adds together with /Length. For any
// other object it is the complete value, since an object stream stores it bare, without obj and
// endobj.
struct Object {
    std::string body; // a value, or a stream dictionary's entries
    std::string data; // stream data
    bool stream = false;
};

std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// Catalog, a two-level page tree, a shared font, and per page its dictionary,
// a deflated content stream and a small deflated image.
std::map<int, Object> documentObjects()
{
    std::map<int, Object> objects;
    const int font = 3;
    objects[font] = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "", false};
    // Numbers 1 to 3 are reserved for catalog, root and font, so they can be referred to before
    // they are filled in. Each node then takes 301 numbers: node 4 has page 5, content 6 and image
    // 7, and the next node is 305. The result is 1 to 3013 without a gap, which both file writers
    // rely on.
    int next = 4;
    std::vector<int> nodes;
    std::string rootKids;
    for (int n = 0; n < kPages / 100; ++n) {
        const int node = next++;
        nodes.push_back(node);
        rootKids += ref(node) + " ";
        std::string kids;
        for (int p = 0; p < 100; ++p) {
            const int page = next++;
            const int content = next++;
            const int image = next++;
            std::string text =
                "BT /F1 10 Tf 72 700 Td (Page " + std::to_string(n * 100 + p) + " of the text) Tj ET\n";
            for (int line = 0; line < 20; ++line)
                text += "BT 72 " + std::to_string(680 - 12 * line) + " Td (a line of words to read) Tj ET\n";
            text += "q 50 0 0 50 72 72 cm /Im0 Do Q\n";
            objects[content] = {"", deflateBytes(text), true};
            // 192 bytes of one value, the page's index within its node, so the image data deflates
            // to very little.
            std::string samples(8 * 8 * 3, static_cast<char>(p));
            objects[image] = {"/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8 /Filter /FlateDecode",
                              deflateBytes(samples), true};
            objects[page] = {"<< /Type /Page /Parent " + ref(node) + " /MediaBox [0 0 612 792] /Contents " +
                                 ref(content) + " /Resources << /Font << /F1 " + ref(font) +
                                 " >> /XObject << /Im0 " + ref(image) + " >> >> >>",
                             "", false};
            kids += ref(page) + " ";
        }
        // Stored after the inner loop because /Kids needs the numbers of all 100 pages; the pages
        // could name this parent earlier because its number was already taken.
        objects[node] = {"<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count 100 >>", "", false};
    }
    objects[2] = {"<< /Type /Pages /Kids [" + rootKids + "] /Count " + std::to_string(kPages) + " >>", "",
                  false};
    objects[1] = {"<< /Type /Catalog /Pages 2 0 R >>", "", false};
    return objects;
}

std::string objectText(int number, const Object &object)
{
    if (!object.stream)
        return std::to_string(number) + " 0 obj\n" + object.body + "\nendobj\n";
    return std::to_string(number) + " 0 obj\n<< " + object.body + (object.body.empty() ? "" : " ") +
           "/Filter /FlateDecode /Length " + std::to_string(object.data.size()) + " >>\nstream\n" +
           object.data + "\nendstream\nendobj\n";
}

std::string classicFile(const std::map<int, Object> &objects)
{
    std::string text = "%PDF-1.5\n";
    std::vector<size_t> offsets(objects.size() + 1, 0);
    for (const auto &[number, object] : objects) {
        // The offset is read before the object is appended, so it points at the object's number.
        // The vector is indexed by object number and has one slot more than there are objects, so
        // a gap in the numbering would write past its end.
        offsets[static_cast<size_t>(number)] = text.size();
        text += objectText(number, object);
    }
    const size_t xref = text.size();
    text += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
    for (size_t n = 1; n < offsets.size(); ++n) {
        char line[32];
        // A classic table entry is exactly 20 bytes, here 10 digits, 5 digits, the letter, the
        // separators and a space before the newline. Readers may seek by that width, so the
        // trailing space has to stay.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[n]);
        text += line;
    }
    return text + "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

// The object-stream file; repairable: without its cross-reference stream.
std::string objectStreamFile(const std::map<int, Object> &objects, bool withSection)
{
    // One row of the cross-reference stream. Type 1 holds a file offset and generation 0; type 2
    // holds the number of the containing object stream and the index inside it; type 0 is the free
    // entry for object 0.
    struct Entry {
        int type;
        size_t second;
        int third;
    };
    std::map<int, Entry> entries{{0, {0, 0, 65535}}};
    std::string text = "%PDF-1.5\n";
    // The object streams are numbered after the document's own objects: 1013 non-stream objects
    // fill ten streams of 100 and one of 13, numbered 3014 to 3024, and the cross-reference stream
    // becomes 3025.
    int next = static_cast<int>(objects.size()) + 1;
    std::vector<std::pair<int, const Object *>> pending;
    const auto flush = [&]() {
        if (pending.empty())
            return;
        const int stream = next++;
        std::string header;
        std::string members;
        for (size_t i = 0; i < pending.size(); ++i) {
            // Pairs of object number and offset, counted from the first member and not from the
            // start of the stream. The first stream begins "1 0 2 34 ", as the catalog's 33
            // characters and a newline precede object 2. /First is the header's length, so it is
            // read after the closing newline is added.
            header += std::to_string(pending[i].first) + " " + std::to_string(members.size()) + " ";
            members += pending[i].second->body + "\n";
            entries[pending[i].first] = {2, static_cast<size_t>(stream), static_cast<int>(i)};
        }
        header += "\n";
        const std::string data = deflateBytes(header + members);
        entries[stream] = {1, text.size(), 0};
        text += std::to_string(stream) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(pending.size()) +
                " /First " + std::to_string(header.size()) + " /Filter /FlateDecode /Length " +
                std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
        pending.clear();
    };
    for (const auto &[number, object] : objects) {
        // Streams cannot be members of an object stream, so they go straight to the file while the
        // others wait. The first flush comes at object 290, the 100th non-stream object, after the
        // streams of the pages before it.
        if (object.stream) {
            entries[number] = {1, text.size(), 0};
            text += objectText(number, object);
        } else {
            pending.emplace_back(number, &object);
            if (pending.size() == 100)
                flush();
        }
    }
    flush();
    // Without the section the text has no startxref and no /Root, and the catalog itself lies
    // compressed in the first object stream.
    if (!withSection)
        return text;
    const int self = next++;
    // The section lists itself, so its entry has to be in the map before the table is built.
    // Nothing is appended to text until xref is read, so both offsets agree.
    entries[self] = {1, text.size(), 0};
    std::string table;
    // The map iterates in number order from 0 to self without gaps, so the dictionary needs no
    // /Index. Each row is 7 big-endian bytes to match /W [1 4 2]: object 5, at index 4 of stream
    // 3014, becomes 02 00 00 0B C6 00 04.
    for (const auto &[number, entry] : entries) {
        table.push_back(static_cast<char>(entry.type));
        for (int shift = 24; shift >= 0; shift -= 8)
            table.push_back(static_cast<char>((entry.second >> shift) & 0xFF));
        table.push_back(static_cast<char>((entry.third >> 8) & 0xFF));
        table.push_back(static_cast<char>(entry.third & 0xFF));
    }
    const std::string data = deflateBytes(table);
    const size_t xref = text.size();
    text += std::to_string(self) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(self + 1) +
            " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length " + std::to_string(data.size()) +
            " >>\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return text;
}

void openAndList(benchmark::State &state, const std::string &bytes)
{
    TempDir dir;
    const std::string path = dir.file("document.pdf");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the first open.
    std::ofstream(path, std::ios::binary) << bytes;
    int64_t images = 0;
    for (auto _ : state) {
        // Constructed inside the loop so that no iteration profits from objects decoded by an
        // earlier one; its destruction is timed too.
        pdfDocument document;
        if (document.open(path.c_str()) != 0 || document.getPageCount() != kPages) {
            state.SkipWithError("the document did not open whole");
            return;
        }
        for (int32_t p = 0; p < kPages; ++p) {
            pdfPage *page = document.getPage(p);
            images += page->getImageCount();
            page->release();
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    // Images per iteration, which should equal kPages for each of the three files, so a reader
    // that loses images shows up beside its time.
    state.counters["images"] = benchmark::Counter(static_cast<double>(images) / state.iterations());
}

void BM_OpenClassic(benchmark::State &state)
{
    openAndList(state, classicFile(documentObjects()));
}

void BM_OpenObjectStreams(benchmark::State &state)
{
    openAndList(state, objectStreamFile(documentObjects(), true));
}

// The file is built while the arguments are evaluated, before the timed loop, so the time covers
// the repair and the listing but not the deflating.
void BM_OpenRepaired(benchmark::State &state)
{
    openAndList(state, objectStreamFile(documentObjects(), false));
}

} // namespace

BENCHMARK(BM_OpenClassic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenObjectStreams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRepaired)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
