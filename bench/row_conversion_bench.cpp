// The band path from stored image data to bitmap rows on 900 x 650 Flate
// images of the stress file's kinds (photo-like RGB, gray, CMYK, 16-colour
// indexed), an RGB image stored with PNG Up rows, and one of the folder
// files' size (240 x 180). Each image is opened and read band by band as the
// batch run reads it: "bands" inflates and converts, "inflate" only reads its
// samples from the document through the decoding stream. Bytes per second are
// of decoded samples.
#include "extract/ImageBands.h"
#include "extract/pdfDocument.h"
#include "extract/pdfImage.h"
#include "extract/pdfPage.h"
#include "support/FixtureEncoding.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

enum Kind { Rgb, Gray, Cmyk, Indexed, RgbPredicted, SmallRgb };

// A document whose page draws one image of kind.
struct Document {
    explicit Document(Kind kind)
    {
        const int w = kind == SmallRgb ? 240 : 900;
        const int h = kind == SmallRgb ? 180 : 650;
        std::mt19937 random(2024);
        PdfBuilder pdf;
        const std::string grid = "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                                 std::to_string(h) + " /BitsPerComponent 8 /Filter /FlateDecode ";
        std::string dictionary;
        std::string samples;
        switch (kind) {
        case Rgb:
        case SmallRgb:
            samples = photoPicture(w, h, 3, random);
            dictionary = grid + "/ColorSpace /DeviceRGB";
            break;
        case Gray:
            samples = photoPicture(w, h, 1, random);
            dictionary = grid + "/ColorSpace /DeviceGray";
            break;
        case Cmyk:
            samples = photoPicture(w, h, 4, random);
            dictionary = grid + "/ColorSpace /DeviceCMYK";
            break;
        case Indexed: {
            samples = photoPicture(w, h, 1, random);
            for (char &c : samples)
                c = static_cast<char>(static_cast<unsigned char>(c) / 16);
            std::string palette;
            for (int k = 0; k < 16; ++k)
                palette +=
                    {static_cast<char>(k * 16), static_cast<char>(255 - k * 16), static_cast<char>(k * 8)};
            const int lookup = pdf.addStream("", palette);
            dictionary = grid + "/ColorSpace [/Indexed /DeviceRGB 15 " + std::to_string(lookup) + " 0 R]";
            break;
        }
        case RgbPredicted:
            samples = photoPicture(w, h, 3, random);
            dictionary = grid + "/ColorSpace /DeviceRGB /DecodeParms << /Predictor 12 /Colors 3 /Columns " +
                         std::to_string(w) + " >>";
            break;
        }
        sampleBytes = samples.size();
        const int image = pdf.addStream(
            dictionary, deflateBytes(kind == RgbPredicted ? pngUpRows(samples, size_t(3) * w) : samples));
        pdf.addPage("q " + std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0 cm /Im1 Do Q",
                    "/XObject << /Im1 " + std::to_string(image) + " 0 R >>");
        pdf.writeTo(dir.file("doc.pdf"));
        if (document.open(dir.file("doc.pdf").c_str()) != 0 || document.getPage(0) == nullptr ||
            document.getPage(0)->getImage(0) == nullptr)
            std::abort();
    }
    pdfImage &image() { return *document.getPage(0)->getImage(0); }

    TempDir dir;
    pdfDocument document;
    size_t sampleBytes = 0;
};

void bands(benchmark::State &state)
{
    Document doc(static_cast<Kind>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<ImageBands> image = ImageBands::open(doc.image());
        if (image == nullptr)
            std::abort();
        int32_t rows = 0;
        for (const Bitmap *band = image->next(); band != nullptr; band = image->next())
            rows += band->height();
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.sampleBytes));
}

void inflateOnly(benchmark::State &state)
{
    Document doc(static_cast<Kind>(state.range(0)));
    std::vector<unsigned char> buffer(ImageBands::defaultBandBytes);
    for (auto _ : state) {
        size_t limit = 0;
        std::unique_ptr<ByteSource> source = doc.image().openSamples(limit);
        if (source == nullptr)
            std::abort();
        size_t total = 0;
        while (total < limit) {
            const size_t got = source->read(buffer.data(), std::min(buffer.size(), limit - total));
            total += got;
            if (got == 0)
                break;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.sampleBytes));
}

void kinds(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"kind"});
    for (const Kind kind : {Rgb, Gray, Cmyk, Indexed, RgbPredicted, SmallRgb})
        b->Arg(kind);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

// kind: 0 RGB, 1 gray, 2 CMYK, 3 indexed, 4 RGB with PNG Up rows, 5 RGB of 240 x 180.
BENCHMARK(bands)->Apply(kinds);
BENCHMARK(inflateOnly)->Apply(kinds);

BENCHMARK_MAIN();
