// dctDecode (decode into a buffer of samples) against libjpeg-turbo's own
// decode of the same data into a buffer.
#include "filters/Filter.h"
#include "filters/JpegDecoder.h"
#include "support/FixtureEncoding.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <jpeglib.h>

namespace
{

constexpr int width = 1600;
constexpr int height = 1200;

// A smooth photo-like picture with some noise; progressive when asked.
const std::vector<unsigned char> &sampleJpeg(bool progressive)
{
    // One slot per coding, filled on first use. The generator starts from the same seed for either
    // slot, so baseline and progressive hold the same picture.
    static std::vector<unsigned char> jpegs[2];
    std::vector<unsigned char> &jpeg = jpegs[progressive ? 1 : 0];
    if (!jpeg.empty())
        return jpeg;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    std::mt19937 random(3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char *p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            // Each channel is a ramp plus noise of 0 to 15, and the mask wraps sums above 255. At
            // x = 1599 the ramp gives 254, so noise of 15 makes 269, stored as 13; a few hard
            // jumps therefore sit among the smooth areas.
            p[0] = static_cast<unsigned char>((x * 255 / width + random() % 16) & 255);
            p[1] = static_cast<unsigned char>((y * 255 / height + random() % 16) & 255);
            p[2] = static_cast<unsigned char>(((x + y) / 8 + random() % 16) & 255);
        }
    }
    JpegOptions options;
    options.quality = 85;
    options.progressive = progressive;
    const std::string encoded = encodeJpeg(pixels.data(), width, height, 3, options);
    jpeg.assign(encoded.begin(), encoded.end());
    return jpeg;
}

void BM_DctDecode(benchmark::State &state)
{
    // Encoding happens here on first use, before the timed loop.
    const std::vector<unsigned char> &jpeg = sampleJpeg(state.range(0) != 0);
    for (auto _ : state) {
        DecodedBytes out;
        dctDecode(nullptr, jpeg.data(), jpeg.size(), SIZE_MAX, out);
        benchmark::DoNotOptimize(out.data.get());
    }
    // Items are pixels, 1600 * 1200 = 1,920,000 per pass, so the rate does not depend on the bytes
    // per pixel or the row padding.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * width * height);
}

void BM_LibjpegDecode(benchmark::State &state)
{
    const std::vector<unsigned char> &jpeg = sampleJpeg(state.range(0) != 0);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr errors;
        // The error handler must be in place before jpeg_create_decompress, which may already
        // report through it. The standard handler ends the process on a fatal error.
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        // Reads straight from the vector without a copy, so jpeg has to outlive the decompression.
        jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&cinfo, TRUE);
        // Must stand between the two calls around it: reading the header sets the default colour
        // space, and starting the decompression fixes the chosen one. This order of channels is a
        // libjpeg-turbo extension.
        cinfo.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        // Rows are padded to a multiple of four bytes. 1600 pixels take 4800, already a multiple;
        // 1601 would take 4803 and become 4804.
        const size_t stride = (static_cast<size_t>(cinfo.output_width) * 3 + 3) & ~size_t(3);
        // Allocated in each pass, so the buffer's cost is timed as it is for the new output object
        // in BM_DctDecode.
        std::vector<unsigned char> out(stride * cinfo.output_height);
        while (cinfo.output_scanline < cinfo.output_height) {
            // jpeg_read_scanlines advances output_scanline, so the row address is worked out again
            // for each call and the loop ends by itself.
            JSAMPROW row = &out[static_cast<size_t>(cinfo.output_scanline) * stride];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * width * height);
}

} // namespace

// Argument 0: baseline; 1: progressive.
BENCHMARK(BM_DctDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
