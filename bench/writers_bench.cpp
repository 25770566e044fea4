// Speed of the image writers and of colour reduction on a 2000 x 2000 photo-like image.
#include "app/writers/ColorQuantizer.h"
#include "app/writers/ImageSaver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

constexpr int side = 2000;

// Smooth gradients with a little noise: many distinct colours, as in a scan.
std::unique_ptr<Bitmap> photoLike()
{
    // The header asks for 24 bits a pixel, which is why the loop below steps three bytes per
    // pixel.
    BitmapInfoHeader header;
    header.width = side;
    header.height = side;
    header.bitCount = 24;
    auto bitmap = Bitmap::create(header);
    uint32_t seed = 12345;
    for (int y = 0; y < side; ++y) {
        uint8_t *p = bitmap->row(y);
        for (int x = 0; x < side; ++x) {
            // The seed is fixed and the unsigned product wraps modulo 2^32, so each run measures
            // the same pixels.
            seed = seed * 1664525u + 1013904223u;
            // The top three bits give 0 to 7, so the noise runs from -4 to 3.
            const int noise = static_cast<int>(seed >> 29) - 4;
            // The clamp matters at the edges: x = 0 with noise -4 gives -4, which the cast alone
            // would turn into 252.
            p[3 * x] = static_cast<uint8_t>(std::clamp((x * 255) / side + noise, 0, 255));
            p[3 * x + 1] = static_cast<uint8_t>(std::clamp((y * 255) / side + noise, 0, 255));
            p[3 * x + 2] = static_cast<uint8_t>(std::clamp(((x + y) * 127) / side + noise, 0, 255));
        }
    }
    return bitmap;
}

// Built on the first call and then shared. The benchmarks fetch it before their loops, so making
// it is not timed.
const Bitmap &image()
{
    static const std::unique_ptr<Bitmap> bitmap = photoLike();
    return *bitmap;
}

std::string scratchFolder()
{
    static const std::string folder = [] {
        // mkdtemp replaces the six X characters in place, hence the writable string that is
        // returned afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "vextrel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }();
    return folder;
}

void savePng24(benchmark::State &state)
{
    const Bitmap &bitmap = image();
    const std::string path = scratchFolder() + "/bench.png";
    for (auto _ : state) {
        if (!saveImage(bitmap, path, ImageFileFormat{ImageFamily::PNG, 24, 100}))
            state.SkipWithError("save failed");
    }
    // Counts the raw samples, 2000 x 2000 x 3 = 12,000,000 bytes per iteration, not the size of
    // the PNG.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * side * side * 3);
    std::filesystem::remove(path);
}

void reduceTo8Bits(benchmark::State &state)
{
    const Bitmap &bitmap = image();
    for (auto _ : state) {
        auto reduced = reduceColours(bitmap, 8, PaletteChoice::Adaptive);
        benchmark::DoNotOptimize(reduced.get());
    }
    // An item is one pixel, 4,000,000 per iteration.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * side * side);
}

void reduceTo1BitGray(benchmark::State &state)
{
    const Bitmap &bitmap = image();
    for (auto _ : state) {
        auto reduced = reduceColours(bitmap, 1, PaletteChoice::GrayRamp);
        benchmark::DoNotOptimize(reduced.get());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * side * side);
}

} // namespace

BENCHMARK(savePng24)->Unit(benchmark::kMillisecond);
BENCHMARK(reduceTo8Bits)->Unit(benchmark::kMillisecond);
BENCHMARK(reduceTo1BitGray)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
