// flateDecode against a plain zlib inflate of the same data into a buffer
// that is already the right size: the filter's growing buffer should cost
// little next to the inflation itself.
#include "filters/Filter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace
{

// Content-stream-like text, and noisy sample rows of an image.
std::string makePlain(int kind)
{
    std::string plain;
    std::mt19937 random(1);
    if (kind == 0) {
        // Whole lines are appended, so the text ends slightly past 8 MiB, while the image branch
        // is exactly 8,388,608 bytes.
        while (plain.size() < (8u << 20)) {
            plain += "BT /F1 " + std::to_string(random() % 20 + 6) + " Tf " + std::to_string(random() % 600) +
                     " " + std::to_string(random() % 800) + " Td (word " + std::to_string(random() % 5000) +
                     ") Tj ET\n";
        }
    } else {
        plain.resize(8u << 20);
        unsigned char level = 0;
        for (char &b : plain) {
            // Each sample moves by -2 to +2 from the last one. The cast wraps modulo 256, so level
            // 0 with a step of -2 becomes 254.
            level = static_cast<unsigned char>(level + random() % 5 - 2);
            b = static_cast<char>(level);
        }
    }
    return plain;
}

struct Sample {
    // Kept beside the packed form because its size fixes the output buffer of BM_PlainInflate and
    // the byte counts of both benchmarks.
    std::string plain;
    std::string packed;
};

const Sample &sample(int kind)
{
    // One slot per kind, filled on first use, so kind must be 0 or 1. An empty packed string marks
    // an unfilled slot, which works because a zlib stream is never empty.
    static Sample samples[2];
    Sample &s = samples[kind];
    if (s.packed.empty()) {
        s.plain = makePlain(kind);
        // size goes in as the capacity, the worst case for this input, and comes back from
        // compress2 as the length written. The second resize cuts the string to that.
        uLongf size = compressBound(s.plain.size());
        s.packed.resize(size);
        compress2(reinterpret_cast<Bytef *>(s.packed.data()), &size,
                  reinterpret_cast<const Bytef *>(s.plain.data()), s.plain.size(), Z_DEFAULT_COMPRESSION);
        s.packed.resize(size);
    }
    return s;
}

void BM_FlateDecode(benchmark::State &state)
{
    const Sample &s = sample(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DecodedBytes out;
        flateDecode(reinterpret_cast<const unsigned char *>(s.packed.data()), s.packed.size(), SIZE_MAX, out);
        benchmark::DoNotOptimize(out.data.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.plain.size()));
}

void BM_PlainInflate(benchmark::State &state)
{
    const Sample &s = sample(static_cast<int>(state.range(0)));
    // Allocated once, outside the timing. As the size is exact, a single inflate call with
    // Z_FINISH can produce everything.
    std::vector<unsigned char> out(s.plain.size());
    for (auto _ : state) {
        // The zeroed structure matters: inflateInit reads the allocator fields, and null there
        // selects zlib's own.
        z_stream zs{};
        inflateInit(&zs);
        // next_in may be declared non-const, but inflate only reads through it.
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(s.packed.data()));
        zs.avail_in = static_cast<uInt>(s.packed.size());
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        inflate(&zs, Z_FINISH);
        // Setup and release of the inflate state happen in each pass and so count towards the
        // time.
        inflateEnd(&zs);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.plain.size()));
}

} // namespace

// Argument 0: content text; 1: image samples.
BENCHMARK(BM_FlateDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
