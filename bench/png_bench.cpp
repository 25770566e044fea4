// PNG compression choices on photo-like and graphic images: libpng with zlib
// and its per-row filter trials (the earlier writer, at levels 6, 3 and 2)
// against our encoder (libdeflate at each level or zlib's run-length coder,
// whichever a sample favours) with a fixed or adaptive row filter. Each result reports the file size relative
// to the earlier writer's
// ("ratio") so speed and size can be read side by side.
#include "app/writers/ImageBandSaver.h"
#include "app/writers/PngEncoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>

namespace
{

// Generates five repeatable 900 x 650 test images and times how fast each encoder setting turns
// them into a PNG in a temporary file. registerAll binds an image name to a writer, libpngWrite or
// encoderWrite, and measure runs that pair in the timed loop. imageNamed and baselineSize keep
// their results in static maps, so images and reference sizes are made on first use and shared by
// later benchmarks. A separate case, largeImageInBands, streams a much larger picture through
// ImageBandSaver and reports memory growth.
constexpr uint32_t width = 900;
constexpr uint32_t height = 650;

// Samples are interleaved by channel with no row padding, so a row is width * channels bytes and
// both writers step through the vector by that stride.
struct Image {
    // scan, graphic and jpegPhoto rely on this default; only photo sets it.
    int channels = 3;
    std::vector<uint8_t> samples; // top row first, in PNG order
};

// Rounds to nearest and saturates before the cast, because a bare cast would wrap: 260.2 becomes
// 255, not 4.
uint8_t clampByte(double v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// A fractal surface (midpoint displacement) per channel, blurred lightly and
// with sensor-like noise: the smooth areas and fine texture of a photograph.
Image photo(int channels)
{
    Image image;
    image.channels = channels;
    image.samples.resize(size_t(width) * height * channels);
    // The fixed seed gives the same picture on every run. The generator carries on from one
    // channel to the next, so the channels differ.
    std::mt19937 random(7);
    // 2^10 + 1, so the step halves evenly from 1024 down to 2 and always lands on grid points. It
    // exceeds both width and height, and the image is the top left part of the field.
    const int side = 1025;
    // Reused for each channel without clearing: the four corners are set first, and every other
    // point is written before it is read.
    std::vector<double> field(size_t(side) * side);
    for (int c = 0; c < channels; ++c) {
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        auto at = [&](int x, int y) -> double & { return field[size_t(y) * side + x]; };
        at(0, 0) = 128 + 60 * unit(random);
        at(side - 1, 0) = 128 + 60 * unit(random);
        at(0, side - 1) = 128 + 60 * unit(random);
        at(side - 1, side - 1) = 128 + 60 * unit(random);
        double amplitude = 90;
        // Ten passes, each with half the spacing and 0.55 of the random offset: 90, 49.5, 27.2 and
        // so on down to about 0.4, so large shapes dominate and detail stays faint.
        for (int step = side - 1; step > 1; step /= 2, amplitude *= 0.55) {
            const int half = step / 2;
            // First the centre of each square, from its four corners. The next loop reads these
            // centres, so the two cannot be swapped.
            for (int y = half; y < side; y += step)
                for (int x = half; x < side; x += step)
                    at(x, y) = (at(x - half, y - half) + at(x + half, y - half) + at(x - half, y + half) +
                                at(x + half, y + half)) /
                                   4 +
                               amplitude * unit(random);
            // Then the midpoints of the square sides. Even rows start at half and odd rows at 0:
            // with step 1024 that is x = 512 in row 0, x = 0 and 1024 in row 512, and x = 512 in
            // row 1024.
            for (int y = 0; y < side; y += half)
                for (int x = (y / half % 2 == 0) ? half : 0; x < side; x += step) {
                    double sum = 0;
                    // Counts the neighbours inside the grid, three on the border and four
                    // elsewhere, so the mean is right at the edges and the division is never by
                    // zero.
                    int n = 0;
                    if (x >= half) {
                        sum += at(x - half, y);
                        ++n;
                    }
                    if (x + half < side) {
                        sum += at(x + half, y);
                        ++n;
                    }
                    if (y >= half) {
                        sum += at(x, y - half);
                        ++n;
                    }
                    if (y + half < side) {
                        sum += at(x, y + half);
                        ++n;
                    }
                    at(x, y) = sum / n + amplitude * unit(random);
                }
        }
        std::normal_distribution<double> noise(0, 2.0);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                image.samples[(size_t(y) * width + x) * channels + c] =
                    clampByte(at(int(x), int(y)) + noise(random));
    }
    return image;
}

// What the batch benchmark's corpus holds: linear gradients with uniform noise.
Image scan()
{
    Image image;
    image.samples.resize(size_t(width) * height * 3);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> noise(-6, 6);
    // Runs on through the loops, whose order of row, column, channel is the sample order of Image.
    size_t i = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image.samples[i++] = clampByte(
                    (x * (c + 1) * 255.0 / width + y * (3 - c) * 255.0 / height) / 2 + noise(random));
    return image;
}

// A chart or diagram: flat fills, thin lines, text-like strokes, a gradient
// band, a few dozen colours.
Image graphic()
{
    Image image;
    // Starts all white; later shapes overwrite earlier ones, so the order of the loops below
    // decides what shows.
    image.samples.assign(size_t(width) * height * 3, 255);
    auto put = [&](uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b) {
        // The coordinates are unsigned, so one upper bound per axis is enough to keep the write
        // inside the samples.
        if (x >= width || y >= height)
            return;
        uint8_t *p = &image.samples[(size_t(y) * width + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    };
    std::mt19937 random(99);
    for (int bar = 0; bar < 12; ++bar) {
        // Separate declarations are evaluated left to right, so the colours are reproducible;
        // three random() calls as arguments of put would have no fixed order.
        const uint8_t r = uint8_t(random()), g = uint8_t(random()), b = uint8_t(random());
        // Bars are 45 wide with gaps of 20, the last ending at x = 819. The top lies in 120 to
        // 499, so a bar has at least 61 rows.
        const uint32_t x0 = 60 + bar * 65, top = 120 + random() % 380;
        for (uint32_t y = top; y < 560; ++y)
            for (uint32_t x = x0; x < x0 + 45; ++x)
                put(x, y, r, g, b);
    }
    for (uint32_t y = 100; y <= 560; y += 46)
        for (uint32_t x = 50; x < 850; ++x)
            put(x, y, 180, 180, 180);
    for (uint32_t line = 0; line < 8; ++line)
        for (uint32_t x = 40; x < 860; ++x)
            if ((x / 7 + line * 3) % 5 != 0 && (x * 2654435761u >> 28) % 3 != 0)
                for (uint32_t dy = 0; dy < 9; ++dy)
                    if ((x * 31 + dy * 17 + line) % 4 == 0)
                        put(x, 20 + line * 11 + dy, 20, 20, 40);
    for (uint32_t y = 580; y < 640; ++y)
        for (uint32_t x = 0; x < width; ++x)
            put(x, y, uint8_t(x * 255 / width), uint8_t(100 + y - 580), 200);
    return image;
}

// The photo after a JPEG round trip at quality 80: most photographs in PDF
// files are stored as JPEG, and this is what the batch re-encodes of them.
Image jpegPhoto()
{
    Image source = photo(3);
    jpeg_compress_struct c{};
    jpeg_error_mgr cerr{};
    // The error manager must be in place before the create call, which already reports through it.
    // The standard one ends the process on a fatal error, so no results are checked here.
    c.err = jpeg_std_error(&cerr);
    jpeg_create_compress(&c);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 libjpeg allocates the output itself; pointer and size are
    // final only after jpeg_finish_compress.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Derives its settings from the input colour space, so that is set above. The quality follows,
    // since the defaults would replace it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 80, TRUE);
    jpeg_start_compress(&c, TRUE);
    for (uint32_t y = 0; y < height; ++y) {
        JSAMPROW row = source.samples.data() + size_t(y) * width * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    jpeg_decompress_struct d{};
    jpeg_error_mgr derr{};
    d.err = jpeg_std_error(&derr);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, buffer, size);
    jpeg_read_header(&d, TRUE);
    // Set between reading the header, which picks a default, and starting the decompression, which
    // fixes the output format.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    Image image;
    image.samples.resize(size_t(width) * height * 3);
    // jpeg_read_scanlines advances output_scanline, so the row pointer is recomputed from it on
    // each turn.
    while (d.output_scanline < height) {
        JSAMPROW row = image.samples.data() + size_t(d.output_scanline) * width * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    // The decompressor reads this memory in place, so it is released only after that is destroyed.
    std::free(buffer);
    return image;
}

// The first call builds all five images. The map is never changed afterwards, so returned
// references stay valid; an unknown name throws std::out_of_range.
const Image &imageNamed(const std::string &name)
{
    static std::map<std::string, Image> images = {{"photo", photo(3)},
                                                  {"jpeg", jpegPhoto()},
                                                  {"scan", scan()},
                                                  {"graphic", graphic()},
                                                  {"gray", photo(1)}};
    return images.at(name);
}

// ---- the earlier writer: libpng, zlib, per-row filter trials -------------

[[noreturn]] void jumpOut(png_structp png, png_const_charp)
{
    // libpng requires that an error handler does not return; this resumes at the setjmp in
    // libpngWrite, which then yields 1.
    png_longjmp(png, 1);
}

// Sets no filter, which leaves libpng to its default choice for each row. The file stays open for
// the caller to measure and close.
bool libpngWrite(const Image &image, int level, std::FILE *file)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOut, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, width, height, 8, image.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = size_t(width) * image.channels;
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, image.samples.data() + y * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Only begin and finish decide the result. The colour types are PNG's own codes, 2 for RGB and 0
// for gray.
bool encoderWrite(const Image &image, const PngCompression &compression, std::FILE *file)
{
    PngEncoder encoder(file, compression);
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = image.channels == 3 ? 2 : 0;
    if (!encoder.begin(layout))
        return false;
    for (uint32_t y = 0; y < height; ++y)
        encoder.writeRow(image.samples.data() + size_t(y) * width * image.channels);
    return encoder.finish();
}

// Takes the position after the last write as the size, or gives -1 if the file cannot be made or
// written.
template <typename Write> long fileSize(Write write)
{
    std::FILE *file = std::tmpfile();
    if (file == nullptr || !write(file))
        return -1;
    std::fflush(file);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// Encodes each image once at level 6 and remembers the size, so the libpng level 6 benchmark
// itself shows a ratio of 1.
long baselineSize(const std::string &name)
{
    static std::map<std::string, long> sizes;
    auto found = sizes.find(name);
    if (found != sizes.end())
        return found->second;
    const long size = fileSize([&](std::FILE *f) { return libpngWrite(imageNamed(name), 6, f); });
    sizes[name] = size;
    return size;
}

// The image is fetched before the timed loop and the baseline computed after it, so neither counts
// as encoding time. Creating, flushing and closing the temporary file does count.
template <typename Write> void measure(benchmark::State &state, const std::string &name, Write write)
{
    const Image &image = imageNamed(name);
    long size = 0;
    for (auto _ : state) {
        std::FILE *file = std::tmpfile();
        if (file == nullptr || !write(image, file)) {
            state.SkipWithError("write failed");
            break;
        }
        std::fflush(file);
        size = std::ftell(file);
        std::fclose(file);
    }
    // Counts uncompressed samples, 1,755,000 bytes per iteration for a colour image, so throughput
    // does not depend on how well a setting compresses.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(image.samples.size()));
    state.counters["bytes"] = double(size);
    state.counters["ratio"] = double(size) / double(baselineSize(name));
}

// This is a high-water mark that never falls, in kilobytes on Linux; only growth beyond an earlier
// peak shows in a difference.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// An 8000 x 8000 photo-like PNG24 written in bands of 64 rows, as the batch
// streams a large image: the peak memory (run this benchmark on its own, the
// figure is the process's) stays near a band's, not the image's 192 MB.
void largeImageInBands(benchmark::State &state)
{
    constexpr int32_t side = 8000;
    constexpr int32_t bandRows = 64;
    const std::string path = "/tmp/vextrel-png-bench-large.png";
    BitmapInfoHeader header;
    header.width = side;
    // One band is refilled for the whole picture. 8000 / 64 is exactly 125, so the last band is
    // full too.
    header.height = bandRows;
    header.bitCount = 24;
    auto band = Bitmap::create(header);
    const long before = peakKilobytes();
    for (auto _ : state) {
        ImageBandSaver saver;
        if (!saver.begin(path, ImageFileFormat{ImageFamily::PNG, 24, 100}, side, side)) {
            state.SkipWithError("begin failed");
            break;
        }
        for (int32_t top = 0; top < side; top += bandRows) {
            for (int32_t y = 0; y < bandRows; ++y) {
                uint8_t *row = band->row(y);
                for (int32_t x = 0; x < side; ++x) {
                    // A slow diagonal ramp plus a texture of 0 to 7 that repeats every 8 rows, so
                    // it runs on across bands of 64. For x = 100, top = 64, y = 0 it gives 164 /
                    // 40 + 4 = 8, stored as 8, 24, 247. Larger values wrap in the casts.
                    const int32_t v = (x + top + y) / 40 + ((x * 31 + y * 17) & 7);
                    row[3 * x] = static_cast<uint8_t>(v);
                    row[3 * x + 1] = static_cast<uint8_t>(v * 3);
                    row[3 * x + 2] = static_cast<uint8_t>(255 - v);
                }
            }
            saver.writeRows(*band);
        }
        if (!saver.finish())
            state.SkipWithError("finish failed");
    }
    state.counters["peak_MB_added"] = double(peakKilobytes() - before) / 1024.0;
    std::remove(path.c_str());
}

void registerAll()
{
    // Registered first, so by default it runs before the others can raise the process's peak. One
    // iteration is enough for a memory figure.
    benchmark::RegisterBenchmark("large_8000x8000_png24_in_bands", largeImageInBands)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    for (const char *name : {"photo", "jpeg", "scan", "graphic", "gray"}) {
        // Captured by value below, as the lambdas run only after registerAll has returned.
        const std::string n = name;
        for (int level : {6, 3, 2})
            benchmark::RegisterBenchmark(
                ("libpng_z" + std::to_string(level) + "_trials/" + n).c_str(),
                [n, level](benchmark::State &s) {
                    measure(s, n, [level](const Image &i, std::FILE *f) { return libpngWrite(i, level, f); });
                })
                ->Unit(benchmark::kMillisecond);
        struct Variant {
            std::string label;
            PngCompression compression;
        };
        std::vector<Variant> variants;
        auto variant = [&](const std::string &label, int level, PngFilterChoice filter) {
            PngCompression c;
            c.level = level;
            c.filter = filter;
            variants.push_back({label, c});
        };
        // The level is libdeflate's, for the images where it beats zlib's
        // run-length coder (see PieceDeflater).
        variant("chosen", PngCompression{}.level, PngCompression{}.filter);
        for (int level : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
            variant("level" + std::to_string(level) + "_adaptive", level, PngFilterChoice::Adaptive);
        // Read from a default PngCompression, so these three filter variants and their names
        // follow a change of the default level.
        const int chosenLevel = PngCompression{}.level;
        variant("level" + std::to_string(chosenLevel) + "_paeth", chosenLevel, PngFilterChoice::Paeth);
        variant("level" + std::to_string(chosenLevel) + "_up", chosenLevel, PngFilterChoice::Up);
        variant("level" + std::to_string(chosenLevel) + "_sub", chosenLevel, PngFilterChoice::Sub);
        // The way an image past the whole-image limit goes, in pieces of
        // 256 KiB here (4 MiB in the batch): what the joins cost.
        PngCompression pieces;
        pieces.wholeImageLimit = 0;
        pieces.pieceBytes = 256 << 10;
        variants.push_back({"chosen_in_256k_pieces", pieces});
        for (const Variant &v : variants) {
            // A copy for the lambda to keep, since variants is destroyed at the end of each
            // image's turn.
            const PngCompression c = v.compression;
            benchmark::RegisterBenchmark((v.label + "/" + n).c_str(), [n, c](benchmark::State &s) {
                measure(s, n, [c](const Image &i, std::FILE *file) { return encoderWrite(i, c, file); });
            })->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede the run, which only sees benchmarks already registered.
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
