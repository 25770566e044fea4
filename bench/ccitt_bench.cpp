// CCITT fax decoding speed: the /CCITTFaxDecode filter against libtiff's fax
// decoders, on the same strip of a text-like A4 page at 300 dpi, for Group 4,
// Group 3 two-dimensional and Group 3 one-dimensional coding.
#include "filters/Filter.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXNumber.h"

#include "bench/TiffMemoryFile.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

constexpr int width = 2480;
constexpr int height = 3508;
// Rounding up to whole bytes gives (2480 + 7) / 8 = 310, so a decoded page is 310 * 3508 =
// 1,087,480 bytes. Both benchmarks size or check their output with this product.
constexpr int rowBytes = (width + 7) / 8;

// Bits run from the high end of each byte: x = 10 lands in byte 1 with mask 0x80 >> 2 = 0x20.
// There is no bounds check, so the caller keeps x and y on the page.
void setBlack(Bytes &image, int x, int y)
{
    image[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
}

// Lines of glyph-like strokes with margins, a few rules and a dithered picture.
Bytes pageImage()
{
    // Zero bits are white here, matching PHOTOMETRIC_MINISWHITE in encode(), so only the black
    // pixels need drawing.
    Bytes image(static_cast<size_t>(rowBytes) * height, 0);
    // A fixed seed yields the same page in every run, which keeps timings and ratios comparable.
    std::mt19937 random(9);
    for (int line = 200; line + 40 < 2600; line += 50)
        for (int x = 200; x < width - 200;) {
            const int glyph = 14 + static_cast<int>(random() % 16);
            for (int stroke = 0; stroke < 3; ++stroke) {
                // A stroke starts inside its glyph cell but may run past it. With these sizes the
                // furthest pixel is column 2279 + 28 + 30 = 2337 and row 2550 + 29 + 30 = 2609, so
                // the clamps below only take effect if the layout is changed.
                const int sx = x + static_cast<int>(random() % glyph),
                          sy = line + static_cast<int>(random() % 30);
                const bool vertical = random() % 2;
                const int length = 8 + static_cast<int>(random() % 24);
                for (int i = 0; i < length; ++i)
                    for (int t = 0; t < 4; ++t)
                        setBlack(image, std::min(width - 1, vertical ? sx + t : sx + i),
                                 std::min(height - 1, vertical ? sy + i : sy + t));
            }
            // Glyph cells are 14 to 29 pixels wide with a gap of 6, and about one in eight is
            // followed by 30 more, like a space between words.
            x += glyph + 6 + (random() % 8 == 0 ? 30 : 0);
        }
    for (int y = 2650; y < 2656; ++y)
        for (int x = 200; x < width - 200; ++x)
            setBlack(image, x, y);
    // The dither darkens from left to right. The threshold rises from 0 to 16 in steps of 80
    // columns, and since 7 and 17 share no factor, 17 neighbouring pixels hit each remainder once.
    // At x = 1400 the threshold is 10, so 10 of every 17 pixels are black.
    for (int y = 2700; y < 3300; ++y)
        for (int x = 600; x < 1900; ++x)
            if ((x * 7 + y * 13) % 17 < static_cast<int>((x - 600) / 80))
                setBlack(image, x, y);
    return image;
}

struct Encoded {
    // Kept after encoding because BM_CcittLibtiff opens it again for reading.
    MemoryFile file;
    // The strip as coded bytes without any TIFF structure, which is what the filter takes as
    // input.
    Bytes raw;
    // Value for /K: negative selects Group 4, zero Group 3 one-dimensional, positive Group 3 with
    // mixed one- and two-dimensional rows. It must agree with the compression and options the
    // strip was written with.
    int k = 0;
};

// Writes the page through libtiff, then reopens the file and takes the strip out undecoded, so
// both decoders get the same coded data.
std::unique_ptr<Encoded> encode(uint16_t compression, uint32_t group3Options, int k)
{
    // Drawn on the first call and shared by the later ones, so the three codings hold identical
    // pixels.
    static const Bytes image = pageImage();
    auto encoded = std::make_unique<Encoded>();
    encoded->k = k;
    TIFF *out = encoded->file.open("w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // One strip has to hold the whole page, since strip 0 is the only one written and read.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(out, TIFFTAG_XRESOLUTION, 300.0f);
    // libtiff picks the Group 3 two-dimensional K from the vertical resolution: above 150 lines
    // per inch it is 4, the value encoding() passes for that case.
    TIFFSetField(out, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
    // The options tag belongs to the Group 3 codec, so it can be set only after the compression
    // and only for that scheme.
    if (compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(out, TIFFTAG_GROUP3OPTIONS, group3Options);
    // This is a codec setting too and must follow the compression. Classic mode does not align
    // rows to bytes, which is also what the PDF parameters mean when /EncodedByteAlign is absent.
    TIFFSetField(out, TIFFTAG_FAXMODE, FAXMODE_CLASSIC);
    TIFFWriteEncodedStrip(out, 0, const_cast<unsigned char *>(image.data()),
                          static_cast<tmsize_t>(image.size()));
    // Closing flushes the strip and writes the directory, without which the reopening below would
    // find no complete image.
    TIFFClose(out);
    TIFF *in = encoded->file.open("r");
    encoded->raw.resize(static_cast<size_t>(TIFFRawStripSize(in, 0)));
    TIFFReadRawStrip(in, 0, encoded->raw.data(), static_cast<tmsize_t>(encoded->raw.size()));
    TIFFClose(in);
    return encoded;
}

// The first call builds all three encodings, whichever is asked for; later calls just pick one.
// The references stay valid until the program ends.
Encoded &encoding(int64_t which)
{
    static const std::unique_ptr<Encoded> group4 = encode(COMPRESSION_CCITTFAX4, 0, -1);
    static const std::unique_ptr<Encoded> group3TwoD = encode(COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, 4);
    static const std::unique_ptr<Encoded> group3OneD = encode(COMPRESSION_CCITTFAX3, 0, 0);
    return which == 0 ? *group4 : which == 1 ? *group3TwoD : *group3OneD;
}

char *copyKey(const char *key)
{
    char *copy = new char[std::strlen(key) + 1];
    std::strcpy(copy, key);
    return copy;
}

const char *label(int64_t which)
{
    return which == 0 ? "G4" : which == 1 ? "G3-2D" : "G3-1D";
}

void BM_CcittFilter(benchmark::State &state)
{
    Encoded &data = encoding(state.range(0));
    PDFXDictionary params;
    params.add(copyKey("/K"), new PDFXNumber(data.k));
    // Needed because /Columns defaults to 1728 in PDF. No /Rows is given, so the length check
    // below also shows that decoding ended at the right row.
    params.add(copyKey("/Columns"), new PDFXNumber(width));
    for (auto _ : state) {
        DecodedBytes output;
        ccittFaxDecode(&params, data.raw.data(), data.raw.size(), SIZE_MAX, output);
        benchmark::DoNotOptimize(output.data.get());
        if (output.length != static_cast<size_t>(rowBytes) * height)
            state.SkipWithError("wrong length");
    }
    state.SetLabel(label(state.range(0)));
    // Throughput counts decoded bytes here and in the libtiff benchmark, so the two figures
    // compare directly.
    state.SetBytesProcessed(state.iterations() * rowBytes * height);
    state.counters["ratio"] = double(rowBytes) * height / double(data.raw.size());
}
BENCHMARK(BM_CcittFilter)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_CcittLibtiff(benchmark::State &state)
{
    Encoded &data = encoding(state.range(0));
    // The handle stays open across passes, which keeps opening out of the timing. Each read of
    // strip 0 decodes it from its start again.
    TIFF *in = data.file.open("r");
    Bytes output(static_cast<size_t>(rowBytes) * height);
    for (auto _ : state) {
        TIFFReadEncodedStrip(in, 0, output.data(), static_cast<tmsize_t>(output.size()));
        benchmark::DoNotOptimize(output.data());
    }
    TIFFClose(in);
    state.SetLabel(label(state.range(0)));
    state.SetBytesProcessed(state.iterations() * rowBytes * height);
}
BENCHMARK(BM_CcittLibtiff)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
