#include "app/writers/ImageSaver.h"

#include "app/writers/BitmapConvert.h"
#include "app/writers/FileFinisher.h"
#include "app/writers/ReplacingFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Handed to posix_spawnp so that the readers inherit this process's environment, PATH included.
extern char **environ;

namespace
{

// ---- running the independent readers -----------------------------------

struct RunResult {
    // Stays -1 when the program could not be started or did not exit by itself, so a comparison
    // with 0 covers these cases as well.
    int status = -1;
    std::string out;
};

// Runs a program to its end and returns its exit status and everything it wrote to standard
// output; standard error is discarded. args[0] is the program, looked up on the PATH when it has
// no slash, so args must not be empty.
RunResult run(const std::vector<std::string> &args)
{
    RunResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child in the order added: the pipe's write end becomes standard
    // output, then the read end is closed, since just the parent reads.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go before the loop below: read reports the end of
    // the data once no write end is open, and would otherwise block for good.
    close(pipeFds[1]);
    if (spawned == 0) {
        char buffer[65536];
        ssize_t n;
        // The pipe is drained before waitpid because a child whose output exceeds the pipe's
        // capacity blocks until somebody reads, and waiting first would hang both.
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            result.out.append(buffer, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(pipeFds[0]);
    return result;
}

bool executable(const char *path)
{
    return access(path, X_OK) == 0;
}

// Debian's python3 carries PIL; a python3 earlier on the PATH may not.
std::string python()
{
    // The static makes the search happen once per process; later calls copy the stored path. It
    // stays empty when no candidate can import PIL, which readersPresent takes as absent.
    static const std::string found = [] {
        for (const char *candidate : {"/usr/bin/python3", "python3"}) {
            if (run({candidate, "-c", "import PIL"}).status == 0)
                return std::string(candidate);
        }
        return std::string();
    }();
    return found;
}

std::string magick(const char *tool)
{
    // Prefers the tool in /usr/bin; otherwise the bare name goes to run, which searches the PATH.
    const std::string path = std::string("/usr/bin/") + tool;
    return executable(path.c_str()) ? path : std::string(tool);
}

bool readersPresent()
{
    return !python().empty() && run({magick("identify"), "-version"}).status == 0;
}

// What PIL makes of a file: its mode, size, lowest alpha and RGB pixels.
struct PilImage {
    // The starting value is also what the script prints for an unreadable file, and no keyword
    // lists it as an accepted mode.
    std::string mode = "ERROR";
    int width = 0;
    int height = 0;
    int minAlpha = 255;
    std::vector<uint8_t> rgb;
};

// Prints one line per file in argument order, even for a file that raises an exception, so that
// lines and files stay paired. The fields are mode, width, height, lowest alpha and the RGB bytes
// in hex; an image without an alpha band reports 255.
const char *pilScript = R"(
import sys
from PIL import Image
for p in sys.argv[1:]:
    try:
        im = Image.open(p)
        im.load()
        a = im.getchannel('A').getextrema()[0] if 'A' in im.getbands() else 255
        print(im.mode, im.size[0], im.size[1], a, im.convert('RGB').tobytes().hex() or '-')
    except Exception as e:
        print('ERROR', type(e).__name__)
)";

std::vector<uint8_t> fromHex(const std::string &hex)
{
    std::vector<uint8_t> bytes;
    // Takes two digits at a time; the lone - printed for an image without pixels has no pair and
    // yields no bytes.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<PilImage> readWithPil(const std::vector<std::string> &files)
{
    std::vector<std::string> args = {python(), "-c", pilScript};
    args.insert(args.end(), files.begin(), files.end());
    std::istringstream lines(run(args).out);
    std::vector<PilImage> images;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        PilImage image;
        std::string hex;
        // An ERROR line stops the extraction at the width, because the exception name is no
        // number; hex stays empty, and so do the pixels.
        fields >> image.mode >> image.width >> image.height >> image.minAlpha >> hex;
        image.rgb = fromHex(hex);
        images.push_back(image);
    }
    // Should the script end early, default entries with mode ERROR fill up the list, so callers
    // may index it by file or call front for one file.
    images.resize(files.size());
    return images;
}

// ImageMagick's view: "format width height depth class colourspace".
std::string identify(const std::string &file)
{
    std::string out = run({magick("identify"), "-format", "%m %w %h %z %r", file}).out;
    return out;
}

std::vector<uint8_t> readWithMagick(const std::string &file)
{
    // [0] takes the first image of files that hold several, and rgb:- writes bare 8-bit triples to
    // standard output, top row first, the same layout as Fixture::rgb.
    const std::string out =
        run({magick("convert"), file + "[0]", "-auto-orient", "-depth", "8", "rgb:-"}).out;
    return std::vector<uint8_t>(out.begin(), out.end());
}

} // namespace

namespace
{

// ---- fixtures -------------------------------------------------------------

constexpr int fixtureWidth = 11; // odd, and over a byte of 1-bit pixels
constexpr int fixtureHeight = 5;

struct Fixture {
    std::string name;
    std::unique_ptr<Bitmap> bitmap;
    std::vector<uint8_t> rgb; // the expected image, top row first
    int colours = 0;          // distinct colours in it
    bool blackWhite = false;  // only black and white
};

std::unique_ptr<Bitmap> blank(int bits, const std::vector<RgbQuad> &palette = {})
{
    BitmapInfoHeader header;
    header.width = fixtureWidth;
    header.height = fixtureHeight;
    header.bitCount = static_cast<uint16_t>(bits);
    header.clrUsed = static_cast<uint32_t>(palette.size());
    return Bitmap::create(header, palette.data(), static_cast<int>(palette.size()));
}

// Sets one expected pixel. Pixels follow each other without padding, so x 2, y 1 begins at byte 3
// * (1 * 11 + 2) = 39, whereas bitmap rows are reached through row().
void putRgb(Fixture &f, int x, int y, uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t *p = &f.rgb[3 * (static_cast<size_t>(y) * fixtureWidth + x)];
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

Fixture grayFixture()
{
    Fixture f{"gray12", nullptr, std::vector<uint8_t>(3 * fixtureWidth * fixtureHeight), 12, false};
    // A full ramp of 256 grays, so that a pixel's index and its gray level are the same number.
    std::vector<RgbQuad> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = RgbQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    f.bitmap = blank(8, ramp);
    for (int y = 0; y < fixtureHeight; ++y) {
        for (int x = 0; x < fixtureWidth; ++x) {
            // Levels step by 23 from 0 to 253, twelve in all: they fit a 16-entry palette but not
            // a 2-entry one.
            const auto level = static_cast<uint8_t>(23 * ((x + 3 * y) % 12));
            f.bitmap->row(y)[x] = level;
            putRgb(f, x, y, level, level, level);
        }
    }
    return f;
}

const uint8_t sixColours[6][3] = {{0, 0, 0},     {255, 255, 255}, {200, 30, 40},
                                  {20, 180, 60}, {30, 60, 220},   {240, 220, 10}};

Fixture colourFixture(int bits)
{
    Fixture f{bits == 24 ? "colour24" : "colour32", blank(bits),
              std::vector<uint8_t>(3 * fixtureWidth * fixtureHeight), 6, false};
    const int size = bits / 8;
    for (int y = 0; y < fixtureHeight; ++y) {
        for (int x = 0; x < fixtureWidth; ++x) {
            // Stripes two pixels wide that shift by one colour a row; 11 pixels cover x / 2 from 0
            // to 5, so the first row already shows all six colours.
            const uint8_t *c = sixColours[(x / 2 + y) % 6];
            uint8_t *p = f.bitmap->row(y) + size * x;
            // Pixels are stored blue, green, red, the reverse of the order in sixColours.
            p[0] = c[2];
            p[1] = c[1];
            p[2] = c[0]; // a 32-bit pixel's fourth byte stays 0, as in a bitmap handle
            putRgb(f, x, y, c[0], c[1], c[2]);
        }
    }
    return f;
}

Fixture paletteFixture()
{
    // A 16-entry table of which only entries 2, 5 and 9 are drawn.
    std::vector<RgbQuad> table(16);
    // The casts keep the low byte, so 77 * 4 = 308 becomes 52. Entries that are not drawn act as
    // decoys: a writer that mixes up indices shows one of them.
    for (int i = 0; i < 16; ++i)
        table[i] = RgbQuad{uint8_t(16 * i), uint8_t(255 - 9 * i), uint8_t(77 * i), 0};
    table[2] = RgbQuad{10, 140, 250, 0}; // orange
    table[5] = RgbQuad{150, 160, 0, 0};  // teal
    table[9] = RgbQuad{120, 20, 110, 0}; // purple
    Fixture f{"palette4", blank(4, table), std::vector<uint8_t>(3 * fixtureWidth * fixtureHeight), 3, false};
    const int used[3] = {2, 5, 9};
    for (int y = 0; y < fixtureHeight; ++y) {
        for (int x = 0; x < fixtureWidth; ++x) {
            const int index = used[(x + y) % 3];
            // Two pixels share a byte, the left one in the high half: indices 2 and 5 make 0x25.
            // The OR relies on the rows starting out as zero.
            uint8_t &byte = f.bitmap->row(y)[x / 2];
            byte = static_cast<uint8_t>(byte | ((x & 1) ? index : index << 4));
            putRgb(f, x, y, table[index].red, table[index].green, table[index].blue);
        }
    }
    return f;
}

Fixture blackWhiteFixture()
{
    const std::vector<RgbQuad> table = {RgbQuad{0, 0, 0, 0}, RgbQuad{255, 255, 255, 0}};
    Fixture f{"bw1", blank(1, table), std::vector<uint8_t>(3 * fixtureWidth * fixtureHeight), 2, true};
    for (int y = 0; y < fixtureHeight; ++y) {
        for (int x = 0; x < fixtureWidth; ++x) {
            // The test is x * (y + 1) divisible by 3: row 2 comes out white throughout, the other
            // rows at every third pixel from column 0.
            const bool white = (x * y + x) % 3 == 0;
            // The leftmost pixel is the highest bit, so x 9 sets bit 0x40 of byte 1.
            if (white)
                f.bitmap->row(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            const uint8_t v = white ? 255 : 0;
            putRgb(f, x, y, v, v, v);
        }
    }
    return f;
}

std::vector<Fixture> allFixtures()
{
    std::vector<Fixture> all;
    all.push_back(grayFixture());
    all.push_back(colourFixture(24));
    all.push_back(colourFixture(32));
    all.push_back(paletteFixture());
    all.push_back(blackWhiteFixture());
    return all;
}

// ---- the keyword table ----------------------------------------------------

enum class Storage {
    Lossy,      // JPEG: close to the source
    Palette,    // 1, 4 or 8 bits: exact when the colours fit
    BlackWhite, // 1 bit without a table: exact for black and white images
    Full,       // 24 or 32 bits: exact
    Rgb555,     // 16 bits: five bits a channel
};

// Where the two readers part ways. A 1-bit PCX file stores white as 1, as
// PIL (and the header's two colours) read it; ImageMagick takes 1 for black.
// A 1-bit layered-image file stores black as 1, as ImageMagick reads it; PIL
// takes 1 for white. ImageMagick 6 cannot read indexed layered-image files at
// all (not even its own), so it is asked only about the gray ones.
enum class Quirk { None, MagickInvertsBits, PilInvertsBits, MagickReadsNoIndexed };

// What one output keyword must produce. The rows are written out here instead of being taken from
// the program's format table, so a change there does not silently change the expectation.
struct Keyword {
    const char *name;
    ImageFamily family;
    int bits;
    const char *extension;
    Storage storage;
    // Compared as a prefix, so BMP also admits a longer name such as BMP3.
    const char *magickName;
    const char *pilModes; // modes PIL may report, space separated; empty: PIL cannot read it
    Quirk quirk = Quirk::None;
};

const Keyword keywords[] = {
    {"JPG8", ImageFamily::JPEG, 8, ".jpg", Storage::Lossy, "JPEG", "L"},
    {"JPG24", ImageFamily::JPEG, 24, ".jpg", Storage::Lossy, "JPEG", "RGB"},
    {"BMP1", ImageFamily::BMP, 1, ".bmp", Storage::Palette, "BMP", "1 L P"},
    {"BMP4", ImageFamily::BMP, 4, ".bmp", Storage::Palette, "BMP", "1 L P"},
    {"BMP8", ImageFamily::BMP, 8, ".bmp", Storage::Palette, "BMP", "1 L P"},
    {"BMP24", ImageFamily::BMP, 24, ".bmp", Storage::Full, "BMP", "RGB"},
    {"BMP32", ImageFamily::BMP, 32, ".bmp", Storage::Full, "BMP", "RGB RGBA"},
    {"TIFF1", ImageFamily::TIFF, 1, ".tif", Storage::Palette, "TIFF", "1 L P"},
    {"TIFF4", ImageFamily::TIFF, 4, ".tif", Storage::Palette, "TIFF", "1 L P"},
    {"TIFF8", ImageFamily::TIFF, 8, ".tif", Storage::Palette, "TIFF", "1 L P"},
    {"TIFF24", ImageFamily::TIFF, 24, ".tif", Storage::Full, "TIFF", "RGB"},
    {"TIFF32", ImageFamily::TIFF, 32, ".tif", Storage::Full, "TIFF", "RGBA"},
    {"PNG1", ImageFamily::PNG, 1, ".png", Storage::Palette, "PNG", "1 L P"},
    {"PNG4", ImageFamily::PNG, 4, ".png", Storage::Palette, "PNG", "1 L P"},
    {"PNG8", ImageFamily::PNG, 8, ".png", Storage::Palette, "PNG", "1 L P"},
    {"PNG24", ImageFamily::PNG, 24, ".png", Storage::Full, "PNG", "RGB"},
    {"PNG32", ImageFamily::PNG, 32, ".png", Storage::Full, "PNG", "RGBA"},
    {"PCT1", ImageFamily::PCT, 1, ".pct", Storage::Palette, "PICT", ""},
    {"PCT4", ImageFamily::PCT, 4, ".pct", Storage::Palette, "PICT", ""},
    {"PCT8", ImageFamily::PCT, 8, ".pct", Storage::Palette, "PICT", ""},
    {"PCT24", ImageFamily::PCT, 24, ".pct", Storage::Full, "PICT", ""},
    {"PSD1", ImageFamily::PSD, 1, ".psd", Storage::BlackWhite, "PSD", "1", Quirk::PilInvertsBits},
    {"PSD8", ImageFamily::PSD, 8, ".psd", Storage::Palette, "PSD", "L P", Quirk::MagickReadsNoIndexed},
    {"PSD24", ImageFamily::PSD, 24, ".psd", Storage::Full, "PSD", "RGB"},
    {"PCX1", ImageFamily::PCX, 1, ".pcx", Storage::BlackWhite, "PCX", "1", Quirk::MagickInvertsBits},
    {"PCX4", ImageFamily::PCX, 4, ".pcx", Storage::Palette, "PCX", "1 L P"},
    {"PCX8", ImageFamily::PCX, 8, ".pcx", Storage::Palette, "PCX", "1 L P"},
    {"PCX24", ImageFamily::PCX, 24, ".pcx", Storage::Full, "PCX", "RGB"},
    {"TGA8", ImageFamily::TGA, 8, ".tga", Storage::Palette, "TGA", "1 L P"},
    {"TGA16", ImageFamily::TGA, 16, ".tga", Storage::Rgb555, "TGA", "RGB"},
    {"TGA24", ImageFamily::TGA, 24, ".tga", Storage::Full, "TGA", "RGB"},
    {"TGA32", ImageFamily::TGA, 32, ".tga", Storage::Full, "TGA", "RGBA"},
};

int distinctColours(const std::vector<uint8_t> &rgb)
{
    std::vector<uint32_t> keys;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        keys.push_back((uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2]);
    // Sorting brings equal keys together, which unique needs because it drops just adjacent
    // repeats.
    std::sort(keys.begin(), keys.end());
    return static_cast<int>(std::unique(keys.begin(), keys.end()) - keys.begin());
}

std::vector<uint8_t> lumaOfRgb(const std::vector<uint8_t> &rgb)
{
    std::vector<uint8_t> gray(rgb.size());
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        // Weighted sum in thousandths, with 500 added to round to nearest: 200, 30, 40 gives
        // (81970 + 500) / 1000 = 82.
        const auto l =
            static_cast<uint8_t>((299 * rgb[i] + 587 * rgb[i + 1] + 114 * rgb[i + 2] + 500) / 1000);
        gray[i] = gray[i + 1] = gray[i + 2] = l;
    }
    return gray;
}

// Checks pixels read back by one reader against the fixture.
void expectPixels(const Keyword &k, const Fixture &f, std::vector<uint8_t> got, const char *reader,
                  bool inverted)
{
    SCOPED_TRACE(reader);
    // The size check comes first because the loops below index the expected bytes by position in
    // got. On failure it leaves this function alone, and the caller goes on with its next check.
    ASSERT_EQ(got.size(), f.rgb.size());
    if (inverted) {
        for (uint8_t &v : got)
            v = static_cast<uint8_t>(255 - v);
    }
    // Exact equality is demanded when the format can hold the fixture: 12 grays fit 4 bits (16
    // entries) but not 1 bit (2 entries), while 24- and 32-bit storage takes any of them.
    const bool fits = k.storage == Storage::Full ||
                      (k.storage == Storage::Palette && f.colours <= (1 << k.bits)) ||
                      (k.storage == Storage::BlackWhite && f.blackWhite);
    if (fits) {
        EXPECT_EQ(got, f.rgb);
        return;
    }
    switch (k.storage) {
    case Storage::Lossy: {
        // An 8-bit JPEG holds gray alone, so it is measured against the fixture's luma; colour
        // files against the fixture itself.
        const std::vector<uint8_t> want = k.bits == 8 ? lumaOfRgb(f.rgb) : f.rgb;
        double total = 0;
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const int d = std::abs(int(got[i]) - int(want[i]));
            total += d;
            worst = std::max(worst, d);
        }
        EXPECT_LE(total / static_cast<double>(got.size()), 3.0);
        EXPECT_LE(worst, 24);
        break;
    }
    // Five bits a channel leave 32 levels about 8 apart, which sets the tolerance.
    case Storage::Rgb555:
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_LE(std::abs(int(got[i]) - int(f.rgb[i])), 8) << "byte " << i;
        break;
    case Storage::BlackWhite:
        for (uint8_t v : got)
            EXPECT_TRUE(v == 0 || v == 255) << int(v);
        break;
    // Left for palette formats with too few entries: the exact choice of colours is open, but
    // their number may not exceed the table, 16 for 4 bits.
    default:
        EXPECT_LE(distinctColours(got), 1 << k.bits);
        // One bit of more than two colours is black and white.
        if (k.bits == 1) {
            for (uint8_t v : got)
                EXPECT_TRUE(v == 0 || v == 255) << int(v);
        }
        break;
    }
}

class KeywordTest : public ::testing::TestWithParam<Keyword>
{
};

// For every keyword, gray, colour (24 and 32 bits), palette and black-and-white
// bitmaps are written and read back by ImageMagick and PIL.
TEST_P(KeywordTest, WritesAFileThatIndependentReadersRead)
{
    if (!readersPresent())
        GTEST_SKIP() << "needs ImageMagick and Python PIL";
    const Keyword &k = GetParam();
    TempDir dir;
    const std::vector<Fixture> fixtures = allFixtures();
    std::vector<std::string> files;
    // The files, the fixtures and the PIL results share the index i in the loop further down, so
    // the order of writing has to be kept.
    for (const Fixture &f : fixtures) {
        files.push_back(dir.file(f.name + k.extension));
        ASSERT_TRUE(saveImage(*f.bitmap, files.back(), ImageFileFormat{k.family, k.bits, 100})) << f.name;
    }
    const std::vector<PilImage> pil = readWithPil(files);
    for (size_t i = 0; i < fixtures.size(); ++i) {
        const Fixture &f = fixtures[i];
        SCOPED_TRACE(f.name);
        const bool grayFixture = f.name == "gray12" || f.name == "bw1";
        if (k.quirk != Quirk::MagickReadsNoIndexed || grayFixture) {
            const std::string im = identify(files[i]);
            std::istringstream fields(im);
            std::string format;
            int width = 0, height = 0, depth = 0;
            fields >> format >> width >> height >> depth;
            EXPECT_EQ(format.rfind(k.magickName, 0), 0u) << im;
            EXPECT_EQ(width, fixtureWidth);
            EXPECT_EQ(height, fixtureHeight);
            // Sample depth: 8, or the index depth of palette files (PCX keeps
            // 4-bit pixels as four 1-bit planes), or 5 for 5-5-5 pixels.
            const int stored = k.bits == 16 ? 5 : (k.family == ImageFamily::PCX && k.bits == 4 ? 1 : k.bits);
            // TGA16 may thus report 8 or 5, PNG4 8 or 4, and PCX4 8 or 1.
            EXPECT_TRUE(depth == 8 || depth == stored) << im;
            expectPixels(k, f, readWithMagick(files[i]), "ImageMagick", k.quirk == Quirk::MagickInvertsBits);
        }

        if (*k.pilModes == '\0')
            continue;
        const PilImage &p = pil[i];
        // The spaces around both strings make whole words match; without them RGB would be found
        // inside RGBA.
        EXPECT_NE((" " + std::string(k.pilModes) + " ").find(" " + p.mode + " "), std::string::npos)
            << p.mode;
        EXPECT_EQ(p.width, fixtureWidth);
        EXPECT_EQ(p.height, fixtureHeight);
        // No fixture here sets alpha, and the zero fourth byte of colour32 must not reach the file
        // as transparency.
        EXPECT_EQ(p.minAlpha, 255) << "alpha must be opaque";
        expectPixels(k, f, p.rgb, "PIL", k.quirk == Quirk::PilInvertsBits);
    }
}

// googletest finds this by argument-dependent lookup, so it has to stay in Keyword's namespace;
// failures then show the keyword instead of raw bytes.
void PrintTo(const Keyword &k, std::ostream *os)
{
    *os << k.name;
}

INSTANTIATE_TEST_SUITE_P(AllKeywords, KeywordTest, ::testing::ValuesIn(keywords),
                         [](const ::testing::TestParamInfo<Keyword> &info) {
                             // Parameter names must be unique and made of characters valid in a
                             // test name, which the keywords satisfy.
                             return std::string(info.param.name);
                         });

} // namespace

namespace
{

// A 24-bit bitmap of width x height in stripes of run pixels cycling through
// the given number of colours, and its pixels top row first in rgb.
std::unique_ptr<Bitmap> stripes(int width, int height, int colours, int run, std::vector<uint8_t> &rgb)
{
    BitmapInfoHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = 24;
    auto bitmap = Bitmap::create(header);
    rgb.assign(3 * static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int c = (x / run + y) % colours;
            // Green is 255 - c and so differs for each c while colours is at most 256; stripes of
            // different c cannot turn out alike.
            const uint8_t r = static_cast<uint8_t>(c * 255 / colours), g = static_cast<uint8_t>(255 - c),
                          b = static_cast<uint8_t>((c * 37) % 256);
            uint8_t *p = bitmap->row(y) + 3 * x;
            p[0] = b;
            p[1] = g;
            p[2] = r;
            uint8_t *q = &rgb[3 * (static_cast<size_t>(y) * width + x)];
            q[0] = r;
            q[1] = g;
            q[2] = b;
        }
    }
    return bitmap;
}

// Long rows and long runs: run-length codes have limits of 63 (PCX) and 128
// (PackBits) bytes, picture rows switch from a byte count to a word count for
// long rows and store short rows unpacked, and a picture's pixel map row holds
// at most 16 KB, so wide pictures are split into bands. (ImageMagick's
// default limit of 16000 pixels a side keeps 8-bit picture bands, which start
// past that width, out of reach.)
TEST(ImageSaverTest, LongRowsAndRunsReadBackExactly)
{
    if (!readersPresent())
        GTEST_SKIP() << "needs ImageMagick and Python PIL";
    // For instance, 8-bit rows of 7, 220 and 251 pixels take one byte a pixel before packing, and
    // runs of 150 exceed both 63 and 128.
    struct Case {
        ImageFamily family;
        int bits;
        int width;
        int run;
    } cases[] = {
        {ImageFamily::PCT, 1, 1700, 3},   {ImageFamily::PCT, 4, 430, 3},   {ImageFamily::PCT, 8, 7, 3},
        {ImageFamily::PCT, 8, 220, 3},    {ImageFamily::PCT, 8, 251, 3},   {ImageFamily::PCT, 8, 700, 150},
        {ImageFamily::PCT, 24, 1, 1},     {ImageFamily::PCT, 24, 2, 1},    {ImageFamily::PCT, 24, 60, 3},
        {ImageFamily::PCT, 24, 63, 3},    {ImageFamily::PCT, 24, 67, 3},   {ImageFamily::PCT, 24, 4100, 3},
        {ImageFamily::PCX, 1, 700, 150},  {ImageFamily::PCX, 4, 700, 150}, {ImageFamily::PCX, 8, 700, 150},
        {ImageFamily::PCX, 24, 700, 150}, {ImageFamily::PSD, 8, 700, 150}, {ImageFamily::PSD, 24, 700, 150},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.family)) + ": " + std::to_string(c.bits) +
                     " bits, width " + std::to_string(c.width) + ", runs of " + std::to_string(c.run));
        std::vector<uint8_t> rgb;
        // One-bit PCX holds black and white only.
        const bool blackWhite = c.family == ImageFamily::PCX && c.bits == 1;
        // The colour count is kept within what the format can index, 2 for 1 bit, 16 for 4 bits
        // and 200 for 8, so the result can be compared exactly.
        auto bitmap = stripes(c.width, 3, blackWhite ? 2 : (c.bits < 8 ? 1 << c.bits : 200), c.run, rgb);
        // Both the bitmap and the expected pixels are repainted, as the two stripe colours made
        // above are not black and white.
        if (blackWhite) {
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    const uint8_t v = ((x / c.run + y) % 2) ? 255 : 0;
                    std::fill_n(bitmap->row(y) + 3 * x, 3, v);
                    std::fill_n(&rgb[3 * (static_cast<size_t>(y) * c.width + x)], 3, v);
                }
            }
        }
        const std::string file = dir.file("long.img");
        ASSERT_TRUE(saveImage(*bitmap, file, ImageFileFormat{c.family, c.bits, 100}));
        if (c.family == ImageFamily::PCT) {
            EXPECT_EQ(readWithMagick(file), rgb);
        } else {
            const PilImage p = readWithPil({file}).front();
            EXPECT_EQ(p.width, c.width);
            EXPECT_EQ(p.rgb, rgb);
        }
    }
}

} // namespace

namespace
{

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> listing(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before lists are compared.
    std::sort(names.begin(), names.end());
    return names;
}

std::unique_ptr<Bitmap> smallColour(int width = 4, int height = 3)
{
    std::vector<uint8_t> rgb;
    return stripes(width, height, 5, 1, rgb);
}

TEST(ImageSaverTest, FailsWithoutLeavingAFile)
{
    TempDir dir;
    auto bitmap = smallColour();
    const ImageFileFormat png{ImageFamily::PNG, 24, 100};
    // A folder that does not exist, and a target that is a folder.
    EXPECT_FALSE(saveImage(*bitmap, dir.file("missing/out.png"), png));
    std::filesystem::create_directory(dir.path() / "taken.png");
    EXPECT_FALSE(saveImage(*bitmap, dir.file("taken.png"), png));
    EXPECT_FALSE(saveImage(*bitmap, dir.path().string() + "/", png));
    // The whole listing is compared, so a temporary file left behind would fail the test too.
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"taken.png"});
}

TEST(ImageSaverTest, FailedWriteKeepsTheOldFile)
{
    TempDir dir;
    const std::string target = dir.file("old.tga");
    std::ofstream(target) << "old contents";
    // Too wide for the format's 16-bit width: refused after the temporary file
    // was made.
    auto wide = smallColour(70000, 1);
    EXPECT_FALSE(saveImage(*wide, target, ImageFileFormat{ImageFamily::TGA, 24, 100}));
    // A depth the family does not have.
    EXPECT_FALSE(saveImage(*smallColour(), target, ImageFileFormat{ImageFamily::PSD, 4, 100}));
    EXPECT_EQ(readFile(target), "old contents");
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"old.tga"});
}

TEST(ImageSaverTest, ReplacesAnExistingFileKeepingItsPermissions)
{
    TempDir dir;
    const std::string target = dir.file("pic.bmp");
    std::ofstream(target) << "old contents";
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    ASSERT_TRUE(saveImage(*smallColour(), target, ImageFileFormat{ImageFamily::BMP, 24, 100}));
    const std::string bytes = readFile(target);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // Four 3-byte pixels make 12 bytes, already a multiple of 4, so rows need no padding: 14 + 40
    // + 36 = 90.
    EXPECT_EQ(bytes.size(), 14u + 40u + 3u * 12u); // three rows of four 3-byte pixels
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"pic.bmp"});

    // A name at the length limit leaves room for no suffix of its own.
    const std::string longest = std::string(251, 'n') + ".bmp";
    EXPECT_TRUE(saveImage(*smallColour(), dir.file(longest), ImageFileFormat{ImageFamily::BMP, 24, 100}));
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{longest, "pic.bmp"}));
}

// Keeps the files handed to it, for the test to complete or drop.
class KeepingFinisher : public FileFinisher
{
  public:
    void take(ReplacingFile file) override { files.push_back(std::move(file)); }
    std::vector<ReplacingFile> files;
};

// A file handed to a finisher takes its name only when it is completed, and
// one dropped before that leaves the old file as it was and nothing else.
TEST(ImageSaverTest, HandedOverFilesTakeTheirNamesWhenCompleted)
{
    TempDir dir;
    const std::string first = dir.file("first.bmp");
    const std::string second = dir.file("second.bmp");
    std::ofstream(second) << "old contents";
    KeepingFinisher finisher;
    const ImageFileFormat bmp{ImageFamily::BMP, 24, 100};
    ASSERT_TRUE(saveImage(*smallColour(), first, bmp, &finisher));
    ASSERT_TRUE(saveImage(*smallColour(), second, bmp, &finisher));
    ASSERT_EQ(finisher.files.size(), 2U);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(readFile(second), "old contents");
    // Where the file system has files without names, the files waiting for
    // theirs are not seen in the folder at all.
    if (const int probe = ::open(dir.path().c_str(), O_TMPFILE | O_RDWR, 0600); probe >= 0) {
        ::close(probe);
        EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"second.bmp"});
    }

    EXPECT_TRUE(finisher.files[0].complete());
    EXPECT_EQ(readFile(first).substr(0, 2), "BM");
    EXPECT_FALSE(finisher.files[0].complete()) << "a file completes once";
    finisher.files.clear();
    EXPECT_EQ(readFile(second), "old contents");
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"first.bmp", "second.bmp"}));

    // A write that fails is not handed over.
    EXPECT_FALSE(
        saveImage(*smallColour(70000, 1), second, ImageFileFormat{ImageFamily::TGA, 24, 100}, &finisher));
    EXPECT_TRUE(finisher.files.empty());
}

TEST(ImageSaverTest, RefusesMalformedBitmaps)
{
    TempDir dir;
    const ImageFileFormat bmp{ImageFamily::BMP, 24, 100};
    Bitmap empty; // no geometry, no pixels
    EXPECT_FALSE(saveImage(empty, dir.file("a.bmp"), bmp));
    auto shortPixels = smallColour();
    // One byte short is enough: the buffer size has to match what the header's width, height and
    // depth call for.
    shortPixels->pixels.resize(shortPixels->pixels.size() - 1);
    EXPECT_FALSE(saveImage(*shortPixels, dir.file("b.bmp"), bmp));
    auto otherDepth = smallColour();
    otherDepth->header.bitCount = 32; // the buffer is sized for 24 bits
    EXPECT_FALSE(saveImage(*otherDepth, dir.file("c.bmp"), bmp));
    EXPECT_TRUE(listing(dir.path()).empty());
}

TEST(ImageSaverTest, DepthsOutsideTheTableAreRefused)
{
    const std::pair<ImageFamily, int> others[] = {{ImageFamily::BMP, 16}, {ImageFamily::JPEG, 32},
                                                  {ImageFamily::PSD, 4},  {ImageFamily::PCT, 32},
                                                  {ImageFamily::TGA, 1},  {ImageFamily::PNG, 2}};
    for (const auto &[family, bits] : others)
        EXPECT_FALSE(isSupportedDepth(family, bits)) << static_cast<int>(family) << " " << bits;
}

// A palette index past the colour table reads as black instead of reading
// outside the table.
TEST(ImageSaverTest, IndexPastTheColourTableIsBlack)
{
    if (!readersPresent())
        GTEST_SKIP() << "needs Python PIL";
    BitmapInfoHeader header;
    header.width = 2;
    header.height = 1;
    header.bitCount = 8;
    // Entry 0 is red, not black, so a reader falling back to the first entry would be noticed.
    const RgbQuad table[2] = {RgbQuad{0, 0, 255, 0}, RgbQuad{0, 255, 0, 0}};
    auto bitmap = Bitmap::create(header, table, 2);
    bitmap->row(0)[0] = 1;
    bitmap->row(0)[1] = 200;
    TempDir dir;
    const std::string file = dir.file("p.png");
    ASSERT_TRUE(saveImage(*bitmap, file, ImageFileFormat{ImageFamily::PNG, 24, 100}));
    EXPECT_EQ(readWithPil({file}).front().rgb, (std::vector<uint8_t>{0, 255, 0, 0, 0, 0}));
}

} // namespace

namespace
{

// Alpha reaches the files of the three formats that carry it, from 24- and
// 32-bit bitmaps alike; the others are written as before, opaque.
TEST(ImageSaverTest, AlphaGoesToThe32BitFormatsOnly)
{
    if (!readersPresent())
        GTEST_SKIP() << "needs Python PIL";
    TempDir dir;
    const std::pair<ImageFamily, int> formats[] = {{ImageFamily::PNG, 32}, {ImageFamily::TIFF, 32},
                                                   {ImageFamily::TGA, 32}, {ImageFamily::PNG, 24},
                                                   {ImageFamily::BMP, 32}, {ImageFamily::TIFF, 24}};
    for (int bits : {24, 32}) {
        std::vector<uint8_t> rgb;
        auto bitmap = stripes(6, 4, 5, 1, rgb);
        if (bits == 32)
            bitmap = convertToBgr(*bitmap, 32);
        // One alpha byte per pixel, 6 * 4 = 24; a single 0 lets the lowest alpha tell whether the
        // channel was written.
        bitmap->alpha.assign(24, 255);
        bitmap->alpha[5] = 0;
        bitmap->alpha[6] = 100;
        std::vector<std::string> files;
        for (const auto &[family, depth] : formats) {
            files.push_back(dir.file("a" + std::to_string(files.size()) +
                                     (family == ImageFamily::TGA ? ".tga" : ".img")));
            ASSERT_TRUE(saveImage(*bitmap, files.back(), ImageFileFormat{family, depth, 100}));
        }
        const std::vector<PilImage> read = readWithPil(files);
        for (size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(std::to_string(bits) + " bits, format " + std::to_string(i));
            // Expects 0 where alpha is carried and 255 elsewhere; BMP is 32 bits wide yet counts
            // among the opaque ones.
            EXPECT_EQ(read[i].minAlpha,
                      formats[i].second == 32 && formats[i].first != ImageFamily::BMP ? 0 : 255);
            EXPECT_EQ(read[i].rgb, rgb);
        }
    }
}

} // namespace

// Colours premultiplied with a soft mask's matte come out straight where the
// alpha is written beside them, and as stored everywhere else.
TEST(ImageSaverTest, MattedColoursAreStraightenedBesideTheirAlpha)
{
    if (!readersPresent())
        GTEST_SKIP() << "needs Python PIL";
    TempDir dir;
    BitmapInfoHeader header;
    header.width = 2;
    header.height = 1;
    header.bitCount = 24;
    auto bitmap = Bitmap::create(header);
    ASSERT_NE(bitmap, nullptr);
    // An opaque pixel, and black at half opacity premultiplied over white.
    const uint8_t stored[] = {30, 20, 10, 127, 127, 127};
    std::copy(std::begin(stored), std::end(stored), bitmap->row(0));
    // For the second pixel the stored value is 0 * 128/255 + 255 * 127/255 = 127; undoing it gives
    // 255 + (127 - 255) * 255 / 128 = 0.
    bitmap->alpha = {255, 128};
    bitmap->matte = {255, 255, 255};
    const std::string straight = dir.file("straight.png");
    const std::string asStored = dir.file("stored.png");
    ASSERT_TRUE(saveImage(*bitmap, straight, ImageFileFormat{ImageFamily::PNG, 32, 100}));
    ASSERT_TRUE(saveImage(*bitmap, asStored, ImageFileFormat{ImageFamily::PNG, 24, 100}));
    const std::vector<PilImage> read = readWithPil({straight, asStored});
    EXPECT_EQ(read[0].rgb, (std::vector<uint8_t>{10, 20, 30, 0, 0, 0}));
    EXPECT_EQ(read[1].rgb, (std::vector<uint8_t>{10, 20, 30, 127, 127, 127}));
    EXPECT_EQ(bitmap->matte.size(), 3U) << "the caller's bitmap is left as it was";
}

// Files written on several threads at once all take the permissions the
// process's file-creation mask gives, none of them more.
TEST(ImageSaverTest, FilesWrittenOnSeveralThreadsTakeTheCreationMask)
{
    TempDir dir;
    std::vector<uint8_t> rgb;
    const auto bitmap = stripes(4, 4, 3, 1, rgb);
    // umask can be read just by setting it, so 0 is put in and the old mask restored at once. It
    // belongs to the whole process, so this has to finish before the threads start.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while threads run; the other captures
        // are references to locals that outlive the joins.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                saveImage(*bitmap, dir.file("t" + std::to_string(t) + "-" + std::to_string(i) + ".bmp"),
                          ImageFileFormat{ImageFamily::BMP, 24, 100});
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        struct stat status {
        };
        ASSERT_EQ(::stat(entry.path().c_str(), &status), 0);
        // With a mask of 022 this is 0666 & ~022 = 0644. A writer that cleared the mask on one
        // thread would give extra bits to files made on another.
        EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << entry.path();
        ++files;
    }
    // 8 threads times 25 files; the results of saveImage are not looked at in the threads, so this
    // count shows failed writes.
    EXPECT_EQ(files, 200);
}
