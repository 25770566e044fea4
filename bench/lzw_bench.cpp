// LZW decoding speed: the /LZWDecode filter and the bare decoder against
// libtiff's LZW decoder, on the same strip of a document-like grayscale image.
#include "filters/Filter.h"
#include "filters/LZWDecoder.h"

#include "bench/TiffMemoryFile.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

constexpr int width = 2048;
// With one byte per pixel the image is 2048 * 1536 = 3,145,728 bytes.
constexpr int height = 1536;

// White page with dark text-like blocks, a gradient band and a noisy photo area.
Bytes documentImage()
{
    Bytes image(static_cast<size_t>(width) * height, 255);
    std::mt19937 random(5);
    for (int line = 40; line + 20 < height / 2; line += 30)
        for (int x = 60; x < width - 60;) {
            // Blocks are 6 to 17 pixels wide and 18 rows high, with about a third of their pixels
            // dark. The last possible column is 1987 + 16 = 2003, so no bound check is needed.
            const int glyph = 6 + static_cast<int>(random() % 12);
            for (int y = line; y < line + 18; ++y)
                for (int i = 0; i < glyph; ++i)
                    if (random() % 3 == 0)
                        image[static_cast<size_t>(y) * width + x + i] = 20;
            x += glyph + 4 + static_cast<int>(random() % 10);
        }
    // x / 8 runs from 0 to 255 across the width, giving runs of eight equal bytes and identical
    // rows, which LZW packs well.
    for (int y = height / 2; y < 3 * height / 4; ++y)
        for (int x = 0; x < width; ++x)
            image[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(x / 8);
    // A diagonal ramp with noise of 0 to 15 fills the middle half of the last quarter. Sums above
    // 255 wrap in the cast, and the noise keeps repeats short, so this area packs poorly.
    for (int y = 3 * height / 4; y < height; ++y)
        for (int x = width / 4; x < 3 * width / 4; ++x)
            image[static_cast<size_t>(y) * width + x] =
                static_cast<unsigned char>(((x + y) / 4) + random() % 16);
    return image;
}

// Holds one image in the two forms the benchmarks need: a TIFF file for libtiff and the bare strip
// for the filter and the decoder.
struct Fixture {
    MemoryFile file;
    Bytes raw;
    size_t decodedSize = 0;

    Fixture()
    {
        const Bytes image = documentImage();
        decodedSize = image.size();
        TIFF *out = file.open("w");
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        // No predictor is set, so the codes stand for the pixels themselves. With one, lzwDecode
        // without parameters would return differences between pixels.
        TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // The whole image goes into strip 0, so raw is one unbroken LZW stream.
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
        TIFFWriteEncodedStrip(out, 0, const_cast<unsigned char *>(image.data()),
                              static_cast<tmsize_t>(image.size()));
        // The directory is written on closing, so this has to come before the file is opened for
        // reading.
        TIFFClose(out);
        TIFF *in = file.open("r");
        raw.resize(static_cast<size_t>(TIFFRawStripSize(in, 0)));
        TIFFReadRawStrip(in, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
        TIFFClose(in);
    }
};

Fixture &fixture()
{
    // Built on first use, before any timed loop, and then shared by the three benchmarks.
    static Fixture data;
    return data;
}

void BM_LzwFilter(benchmark::State &state)
{
    Fixture &data = fixture();
    for (auto _ : state) {
        DecodedBytes output;
        // Without parameters the PDF defaults apply, where the code width grows one code early.
        // TIFF uses the same convention, so the strip needs no conversion.
        lzwDecode(nullptr, data.raw.data(), data.raw.size(), SIZE_MAX, output);
        benchmark::DoNotOptimize(output.data.get());
        if (output.length != data.decodedSize)
            state.SkipWithError("wrong length");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.decodedSize));
    // Decoded over coded size, so 4 would mean the strip takes a quarter of the image's space.
    state.counters["ratio"] = double(data.decodedSize) / double(data.raw.size());
}
BENCHMARK(BM_LzwFilter)->Unit(benchmark::kMillisecond);

// The decoder alone, writing into a buffer that already has room for everything.
void BM_LzwDecoder(benchmark::State &state)
{
    Fixture &data = fixture();
    // One byte more than the image needs, so the buffer is not yet full when the last pixel is
    // written.
    Bytes output(data.decodedSize + 1);
    for (auto _ : state) {
        // A new decoder in each pass starts again at the first code with no strings learned from
        // the pass before.
        LZWDecoder decoder;
        // The input length is given in bits. Converting before the multiplication makes the
        // product a 64-bit one.
        decoder.init(data.raw.data(), int64_t(data.raw.size()) * 8);
        // Set again in each pass from the full buffer size; 3,145,729 fits easily in 32 bits.
        int32_t room = static_cast<int32_t>(output.size());
        decoder.decodeStep(output.data(), room);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.decodedSize));
}
BENCHMARK(BM_LzwDecoder)->Unit(benchmark::kMillisecond);

void BM_LzwLibtiff(benchmark::State &state)
{
    Fixture &data = fixture();
    // Opening stays outside the loop, and so does the output buffer, so the time is that of
    // reading and decoding the strip.
    TIFF *in = data.file.open("r");
    Bytes output(data.decodedSize);
    for (auto _ : state) {
        TIFFReadEncodedStrip(in, 0, output.data(), static_cast<tmsize_t>(output.size()));
        benchmark::DoNotOptimize(output.data());
    }
    TIFFClose(in);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.decodedSize));
}
BENCHMARK(BM_LzwLibtiff)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
