// Runs the vextrel program on fixture PDFs and checks the files it writes.
#include "support/FixtureEncoding.h"
#include "support/PdfBuilder.h"
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Runs vextrel with the arguments in folder cwd, without a display.
int vextrel(const std::vector<std::string> &arguments, const std::string &cwd, std::string *output = nullptr)
{
    // The cd makes relative arguments resolve against cwd. Each argument is quoted, so a pattern
    // such as *.pdf reaches the program unexpanded and the program has to match it itself.
    std::string command =
        "cd " + shellQuote(cwd) + " && env -u DISPLAY -u WAYLAND_DISPLAY " + shellQuote(VEXTREL_PROGRAM);
    for (const std::string &argument : arguments)
        command += " " + shellQuote(argument);
    // Both streams end up in one text here; use run() where a test must tell them apart.
    return runShell(command + " 2>&1", output);
}

// What one run left behind. The status stays -1 until the shell command has returned, so an
// outcome that was never filled cannot pass for success.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs vextrel with the arguments in folder cwd, without a display, keeping
// its standard output and standard error apart.
Outcome run(const std::vector<std::string> &arguments, const std::string &cwd = "/")
{
    // The streams are caught in a folder of their own, so they do not turn up when a test lists
    // cwd or the output folder. They are read back before this object goes out of scope.
    TempDir streams;
    std::string command =
        "cd " + shellQuote(cwd) + " && env -u DISPLAY -u WAYLAND_DISPLAY " + shellQuote(VEXTREL_PROGRAM);
    for (const std::string &argument : arguments)
        command += " " + shellQuote(argument);
    Outcome outcome;
    outcome.status =
        runShell(command + " >" + shellQuote(streams.file("out")) + " 2>" + shellQuote(streams.file("err")));
    std::ifstream out(streams.file("out"), std::ios::binary);
    std::ifstream err(streams.file("err"), std::ios::binary);
    outcome.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    outcome.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return outcome;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// An image as the outside reader saw it. An empty format and zero sizes mean that the reader
// failed.
struct ReadImage {
    std::string format;
    int width = 0;
    int height = 0;
    std::string mode;
    std::vector<std::string> rows; // "rrggbb rrggbb ..."
};

// Hands the file to a Python script, whose output starts with a line of format, width, height and
// mode, followed by one line per pixel row.
ReadImage readImage(const std::string &path)
{
    std::string output;
    ReadImage image;
    // On failure the default image is returned, so the caller's own checks on format or size
    // report the problem.
    if (runShell("/usr/bin/python3 " + shellQuote(std::string(E2E_SCRIPTS) + "/read_image.py") + " " +
                     shellQuote(path) + " 2>/dev/null",
                 &output) != 0)
        return image;
    std::istringstream lines(output);
    lines >> image.format >> image.width >> image.height >> image.mode;
    std::string row;
    // The extractions above stop before the end of the header line. This call consumes the rest of
    // it; without it the first pixel row would be an empty string.
    std::getline(lines, row);
    while (std::getline(lines, row))
        image.rows.push_back(row);
    return image;
}

// The entries of a folder, sorted.
std::vector<std::string> listFolder(const std::string &folder)
{
    // A folder that cannot be opened gives an empty list, just as an empty folder does. The
    // sorting lets callers compare against a fixed list, since readdir promises no order.
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The names matching *.pdf in the order the file system lists them.
std::vector<std::string> listedPdfs(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The match is case-sensitive and needs at least one character before the extension.
            // The names are returned without it, ready for a number and a new extension to be
            // added.
            if (name.size() > 4 && name.substr(name.size() - 4) == ".pdf")
                names.push_back(name.substr(0, name.size() - 4));
        }
        closedir(dir);
    }
    // Left unsorted on purpose: callers need the order in which the folder is read, because the
    // numbering of the written images depends on it.
    return names;
}

// An RGB image XObject of w x h pixels whose pixel (x, y) has the given
// colour function; returns the stream's object number.
template <typename Colour> int addRgbImage(PdfBuilder &pdf, int w, int h, Colour colour, bool flate = false)
{
    std::string data;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned rgb = colour(x, y);
            data += static_cast<char>(rgb >> 16);
            data += static_cast<char>((rgb >> 8) & 0xFF);
            data += static_cast<char>(rgb & 0xFF);
        }
    }
    return pdf.addStream("/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                             std::to_string(h) + " /ColorSpace /DeviceRGB /BitsPerComponent 8" +
                             (flate ? " /Filter /FlateDecode" : ""),
                         flate ? deflateBytes(data) : data);
}

// A page that draws each image once at its own size.
void addPageDrawing(PdfBuilder &pdf, const std::vector<int> &images,
                    const std::vector<std::pair<int, int>> &sizes)
{
    // Needs a size for each image at the same index. The sizes are in points and scale the unit
    // square that a PDF image fills.
    std::string content;
    std::string resources = "/XObject <<";
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string name = "/Im" + std::to_string(i);
        // An image of 4 by 2 gives "q 4 0 0 2 0 0 cm /Im0 Do Q". The q and Q restore the matrix,
        // so one image's scaling does not multiply into the next.
        content += "q " + std::to_string(sizes[i].first) + " 0 0 " + std::to_string(sizes[i].second) +
                   " 0 0 cm " + name + " Do Q\n";
        resources += " " + name + " " + std::to_string(images[i]) + " 0 R";
    }
    pdf.addPage(content, resources + " >>");
}

// A document with count distinct small RGB images on one page.
void writeImagesPdf(const std::string &path, int count)
{
    PdfBuilder pdf;
    std::vector<int> images;
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < count; ++i) {
        // Image i is 2 + i pixels wide, so the images of one document differ in size and can be
        // told apart later by width alone. Colour products above 255 are harmless here: at x = 11
        // the red value 1100 is stored as its low byte, 76.
        images.push_back(addRgbImage(pdf, 2 + i, 2, [i](int x, int y) {
            return static_cast<unsigned>((x * 100) << 16 | (y * 100) << 8 | (i * 40));
        }));
        sizes.emplace_back(2 + i, 2);
    }
    addPageDrawing(pdf, images, sizes);
    pdf.writeTo(path);
}

bool exists(const std::string &path)
{
    struct stat info {
    };
    // True for folders as well as files. stat follows symbolic links, so a link without a target
    // counts as missing.
    return stat(path.c_str(), &info) == 0;
}

TEST(BatchRun, FolderWithoutOutputNumbersFirstFileFromZeroAndLaterFilesFromOne)
{
    TempDir dir;
    writeImagesPdf(dir.file("a.pdf"), 3);
    writeImagesPdf(dir.file("b.pdf"), 2);
    EXPECT_EQ(vextrel({dir.path().string(), "BMP32"}, "/"), 0);

    // The inputs stay in the folder, so they belong to the expected listing too.
    std::vector<std::string> expected = {"a.pdf", "b.pdf"};
    const std::vector<std::string> order = listedPdfs(dir.path().string());
    // Which file comes first is up to the file system, so the expected names are worked out from
    // the real order. With a first, they are a0, a1, a2 and b1, b2; with b first, b0, b1 and a1,
    // a2, a3.
    const int counts[] = {order[0] == "a" ? 3 : 2, order[0] == "a" ? 2 : 3};
    for (int k = 0; k < counts[0]; ++k)
        expected.push_back(order[0] + std::to_string(k) + ".bmp");
    for (int k = 1; k <= counts[1]; ++k)
        expected.push_back(order[1] + std::to_string(k) + ".bmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listFolder(dir.path().string()), expected);
}

TEST(BatchRun, OutputBaseNameNumbersAcrossFilesAndCreatesOneFolderLevel)
{
    TempDir dir;
    writeImagesPdf(dir.file("a.pdf"), 3);
    writeImagesPdf(dir.file("b.pdf"), 2);
    // The pattern *.PDF has to match the lower-case names, and png24 has to work in lower case.
    // The extension .ignored is dropped in favour of the one that belongs to the format.
    EXPECT_EQ(vextrel({dir.file("*.PDF"), "png24", dir.file("out/X.ignored")}, "/"), 0);
    // With a base name the numbers run on across the files: three images and two images give X0 to
    // X4.
    EXPECT_EQ(listFolder(dir.file("out")),
              (std::vector<std::string>{"X0.png", "X1.png", "X2.png", "X3.png", "X4.png"}));

    // A folder whose parent is missing is not created, and nothing is written:
    // each image says so.
    const Outcome missing = run({dir.file("a.pdf"), "PNG24", dir.file("missing/deeper/")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("a.pdf: page 1, image 1: cannot write " + dir.file("missing/deeper/a0.png")),
              std::string::npos)
        << missing.err;
    // The missing parent must not appear as a side effect of the failed run.
    EXPECT_FALSE(exists(dir.file("missing")));
}

TEST(BatchRun, PixelsReadBackByAnIndependentReader)
{
    TempDir dir;
    PdfBuilder pdf;
    // An even width: PIL misreads PCX rows padded to an even byte count.
    const int image = addRgbImage(pdf, 4, 2, [](int x, int y) {
        // The pure primaries reveal swapped channels, 0x102030 and 0xfedcba reveal wrong byte
        // values, and the two different rows reveal an image written upside down.
        const unsigned colours[2][4] = {{0xff0000, 0x00ff00, 0x0000ff, 0x102030},
                                        {0x000000, 0x808080, 0xffffff, 0xfedcba}};
        return colours[y][x];
    });
    addPageDrawing(pdf, {image}, {{4, 2}});
    pdf.writeTo(dir.file("rgb.pdf"));

    // Several keywords share a file name, such as BMP24 and BMP32, so each result has to be read
    // before the next run replaces it.
    struct {
        const char *keyword;
        const char *file;
        const char *format;
    } cases[] = {{"PNG24", "rgb0.png", "PNG"}, {"BMP24", "rgb0.bmp", "BMP"}, {"TIFF24", "rgb0.tif", "TIFF"},
                 {"TGA24", "rgb0.tga", "TGA"}, {"PCX24", "rgb0.pcx", "PCX"}, {"BMP32", "rgb0.bmp", "BMP"},
                 {"PNG32", "rgb0.png", "PNG"}, {"PSD24", "rgb0.psd", "PSD"}};
    for (const auto &c : cases) {
        EXPECT_EQ(vextrel({dir.file("rgb.pdf"), c.keyword}, "/"), 0);
        const ReadImage read = readImage(dir.file(c.file));
        EXPECT_EQ(read.format, c.format) << c.keyword;
        EXPECT_EQ(read.width, 4) << c.keyword;
        EXPECT_EQ(read.height, 2) << c.keyword;
        // All the formats listed are lossless, so the pixels must come back exactly, top row
        // first.
        EXPECT_EQ(read.rows,
                  (std::vector<std::string>{"ff0000 00ff00 0000ff 102030", "000000 808080 ffffff fedcba"}))
            << c.keyword;
    }
}

TEST(BatchRun, BadFilesAmongGoodOnesAreNamedAndTheRunGoesOn)
{
    TempDir dir;
    writeImagesPdf(dir.file("good.pdf"), 1);
    // A name with the right extension but no PDF inside.
    std::ofstream(dir.file("text.pdf")) << "this is not a PDF file";
    {
        std::string truncated;
        PdfBuilder pdf;
        addPageDrawing(pdf, {addRgbImage(pdf, 2, 2, [](int, int) { return 0x123456u; })}, {{2, 2}});
        truncated = pdf.build();
        // Half of the file keeps the header but loses the end, where a PDF has its trailer and the
        // pointer to its cross-reference table.
        std::ofstream(dir.file("cut.pdf"), std::ios::binary) << truncated.substr(0, truncated.size() / 2);
    }
    {
        PdfBuilder pdf;
        addPageDrawing(pdf, {addRgbImage(pdf, 2, 2, [](int, int) { return 0x123456u; })}, {{2, 2}});
        pdf.encrypt("secret");
        pdf.writeTo(dir.file("locked.pdf"));
    }
    // A folder can match the extension as well. It is passed over without a message and does not
    // count as a failed input.
    mkdir(dir.file("folder.pdf").c_str(), 0777);
    const std::string out = dir.file("out") + "/";
    mkdir(out.c_str(), 0777);

    // Nothing writes to this FIFO, so an ordinary blocking open for reading would wait forever.
    // The file type has to be known before such an open.
    mkfifo(dir.file("fifo.pdf").c_str(), 0666);
    // On Linux this link leads to something that stat calls a regular file but whose first bytes
    // cannot be read, so the failure comes from the read itself and not from the type check.
    symlink("/proc/self/mem", dir.file("mem.pdf").c_str());
    // A device that delivers bytes without end; reading it to the end of file would never finish.
    symlink("/dev/zero", dir.file("zero.pdf").c_str());
    writeImagesPdf(dir.file("later.pdf"), 1);

    const std::string in = dir.path().string() + "/";
    const Outcome outcome = run({in, "PNG24", out});
    // One unreadable input is enough for status 1, even though the good files are written.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    std::vector<std::string> lines;
    std::istringstream err(outcome.err);
    for (std::string line; std::getline(err, line);)
        lines.push_back(line);
    // The messages follow the order in which the folder is read, which is not fixed, so they are
    // sorted before the comparison.
    std::sort(lines.begin(), lines.end());
    // One line per input that cannot be read; the folder named folder.pdf is skipped quietly.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "vextrel: " + in + "cut.pdf: syntax error",
                         "vextrel: " + in + "fifo.pdf: not a regular file",
                         "vextrel: " + in + "locked.pdf: locked without a password",
                         "vextrel: " + in + "mem.pdf: read error",
                         "vextrel: " + in + "text.pdf: not a PDF file",
                         "vextrel: " + in + "zero.pdf: not a regular file",
                     }))
        << outcome.err;
    const std::vector<std::string> written = listFolder(out);
    // Stops the test here if the count is wrong, since the next lines index into the list.
    ASSERT_EQ(written.size(), 2u);
    // Only the start of the name is compared, because the number after it can depend on which file
    // the folder lists first.
    EXPECT_EQ(written[0].substr(0, 4), "good");
    EXPECT_EQ(written[1].substr(0, 5), "later");

    // The password opens the locked file; a wrong one is named as such.
    const Outcome unlocked = run({"--password", "secret", dir.file("locked.pdf"), "PNG24", out});
    EXPECT_EQ(unlocked.status, 0) << unlocked.err;
    EXPECT_TRUE(exists(out + "locked0.png"));
    const Outcome wrong = run({"--password", "guess", dir.file("locked.pdf"), "PNG24", out});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.err, "vextrel: " + dir.file("locked.pdf") + ": wrong password\n");
}

TEST(BatchRun, EncryptedWithEmptyUserPasswordIsExtracted)
{
    TempDir dir;
    PdfBuilder pdf;
    // Two different pixels, so the final check proves that the data was decrypted correctly and
    // not merely that a file appeared.
    addPageDrawing(pdf, {addRgbImage(pdf, 2, 1, [](int x, int) { return x == 0 ? 0xff8000u : 0x0080ffu; })},
                   {{2, 1}});
    pdf.encrypt("");
    pdf.writeTo(dir.file("open.pdf"));
    // No --password is given; the run has to open the file without being told one.
    EXPECT_EQ(vextrel({dir.file("open.pdf"), "PNG24"}, "/"), 0);
    EXPECT_EQ(readImage(dir.file("open0.png")).rows, (std::vector<std::string>{"ff8000 0080ff"}));
}

TEST(BatchRun, HugeDeclaredImageWithLittleDataNeitherCrashesNorWrites)
{
    TempDir dir;
    PdfBuilder pdf;
    // The header promises 100000 x 100000 x 3 bytes, which is 30,000,000,000, while the stream
    // holds three. The size has to be refused from the declared numbers, before a buffer of that
    // size is asked for.
    const int huge = pdf.addStream("/Type /XObject /Subtype /Image /Width 100000 /Height 100000 "
                                   "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                                   "abc");
    addPageDrawing(pdf, {huge}, {{100000, 100000}});
    pdf.writeTo(dir.file("huge.pdf"));
    const Outcome outcome = run({dir.file("huge.pdf"), "PNG24"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "vextrel: " + dir.file("huge.pdf") + ": page 1, image 1: image too large\n");
    // Without an output path the images go beside the input, so a partly written one would show up
    // in this listing.
    EXPECT_EQ(listFolder(dir.path().string()), std::vector<std::string>{"huge.pdf"});
}

TEST(BatchRun, UsageTextWithoutDisplayGoesToStandardOutput)
{
    TempDir dir;
    std::string output;
    // The mixed case and the leading slash must be read as a request for help and not as the path
    // of an input.
    EXPECT_EQ(vextrel({"/Help"}, dir.path().string(), &output), 0);
    std::vector<std::string> lines;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    // Ends the test on a wrong count, because lines[17] below would otherwise be read out of
    // range. A final line break adds no extra line to the count.
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[1], " Vextrel  <inpath>  [ <format> [<outpath] ]");
    EXPECT_EQ(lines[17], "       ");
    EXPECT_EQ(listFolder(dir.path().string()), std::vector<std::string>{});
}

TEST(BatchRun, MissingInputWritesNothingAndFails)
{
    TempDir dir;
    // The messages repeat the input as it was typed, relative or absolute. The pattern case gets
    // its own wording, and works because the shell command quotes the star.
    struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{dir.file("nothing/here.pdf"), "PNG24"},
         "vextrel: " + dir.file("nothing/here.pdf") + ": not found\n"},
        {{"none.pdf"}, "vextrel: none.pdf: not found\n"},
        {{"*.pdf"}, "vextrel: *.pdf: no file matches\n"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = run(c.arguments, dir.path().string());
        EXPECT_EQ(outcome.status, 1) << c.arguments[0];
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.out, "");
    }
    // --quiet keeps only the exit status.
    const Outcome quiet = run({"--quiet", "none.pdf"}, dir.path().string());
    EXPECT_EQ(quiet.status, 1);
    // The joined text is empty exactly when both streams are.
    EXPECT_EQ(quiet.err + quiet.out, "");
    EXPECT_EQ(listFolder(dir.path().string()), std::vector<std::string>{});
}

// Every regular file below folder with its bytes, by relative name.
std::vector<std::pair<std::string, std::string>> folderContents(const std::string &folder)
{
    // Goes one level deep. As the names come sorted, two folders with the same files give equal
    // lists and can be compared with ==.
    std::vector<std::pair<std::string, std::string>> contents;
    for (const std::string &name : listFolder(folder))
        contents.emplace_back(name, readFile(folder + "/" + name));
    return contents;
}

// A folder of documents whose names collide and whose images differ: some
// images cannot be decoded, one is a JPEG, several pages.
void writeMixedFolder(const TempDir &dir)
{
    // The names starting with d get 11 images so that numbers reach two digits. If both files
    // count from 1, the eleventh image of doc and the first of doc1 both ask for the name doc11.
    for (const char *name : {"doc", "doc1", "a", "b2"})
        writeImagesPdf(dir.file(std::string(name) + ".pdf"), name[0] == 'd' ? 11 : 3);
    // Differs from a.pdf only in the case of its extension, so both documents lead to the same
    // output base name.
    writeImagesPdf(dir.file("a.PDF"), 2);
    PdfBuilder pdf;
    const int huge = pdf.addStream("/Type /XObject /Subtype /Image /Width 100000 /Height 100000 "
                                   "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                                   "abc");
    std::string pixels;
    // 768 bytes for 16 x 16 pixels of three channels. The cast wraps the values, so i = 37 gives
    // 259 and is stored as 3.
    for (int i = 0; i < 16 * 16 * 3; ++i)
        pixels += static_cast<char>(i * 7);
    const int jpeg =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                      "/BitsPerComponent 8 /Filter /DCTDecode",
                      encodeJpeg(reinterpret_cast<const unsigned char *>(pixels.data()), 16, 16, 3));
    for (int page = 0; page < 5; ++page) {
        // The width and the blue value change with the page, so each page brings an RGB image of
        // its own, while the huge image and the JPEG are the same objects on all five pages.
        const int rgb = addRgbImage(pdf, 3 + page, 2, [page](int x, int y) {
            return static_cast<unsigned>(x * 60 << 16 | y * 90 << 8 | page * 50);
        });
        addPageDrawing(pdf, {rgb, huge, jpeg}, {{3 + page, 2}, {100000, 100000}, {16, 16}});
    }
    pdf.writeTo(dir.file("mixed.pdf"));
}

TEST(BatchRun, ManyJobsWriteExactlyWhatOneJobWrites)
{
    TempDir dir;
    writeMixedFolder(dir);
    for (const char *format : {"PNG24", "JPG24"}) {
        // The output folders lie inside the input folder. Their names do not end in .pdf, so the
        // later runs do not take them for input.
        const std::string one = dir.file(std::string("one-") + format) + "/";
        const std::string eight = dir.file(std::string("eight-") + format) + "/";
        const Outcome first = run({"--jobs", "1", dir.path().string(), format, one});
        const Outcome second = run({"--jobs", "8", dir.path().string(), format, eight});
        EXPECT_EQ(first.status, 1); // the undecodable images
        EXPECT_EQ(second.status, 1);
        // The messages must be equal in order as well as in wording, so parallel jobs may not
        // report in whatever order they finish.
        EXPECT_EQ(first.err, second.err);
        const auto written = folderContents(one);
        // In turn doc, doc1, a.pdf, b2, a.PDF and mixed. The last gives 10: an RGB image and a
        // JPEG on each of five pages, with the huge image failing every time.
        EXPECT_EQ(written.size(), 11u + 11u + 3u + 3u + 2u + 10u) << format;
        // Compared inside EXPECT_TRUE so that a mismatch does not print the image bytes of both
        // folders.
        EXPECT_TRUE(written == folderContents(eight)) << format;
    }
}

// An image of several pieces, compressed by the workers that have no image
// of their own to write, gives the bytes of a single job; and so does one
// whose Flate data is large enough to be inflated with their help.
TEST(BatchRun, ManyJobsShareOneLargeImage)
{
    TempDir dir;
    PdfBuilder pdf;
    const auto colour = [](int x, int y) {
        const unsigned noise =
            (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) >> 27;
        return static_cast<unsigned>((x / 4 + noise) << 16 | (y / 2) << 8 | ((x + y) / 8 + noise));
    };
    const int large = addRgbImage(pdf, 900, 320, colour);
    const int inflated = addRgbImage(pdf, 2400, 2400, colour, true);
    const int small = addRgbImage(pdf, 5, 3, [](int x, int y) { return static_cast<unsigned>(x * 40 + y); });
    addPageDrawing(pdf, {large, small, inflated}, {{900, 320}, {5, 3}, {2400, 2400}});
    pdf.writeTo(dir.file("large.pdf"));
    for (const char *format : {"PNG24", "NATIVE"}) {
        const std::string one = dir.file(std::string("one-") + format) + "/";
        const std::string six = dir.file(std::string("six-") + format) + "/";
        EXPECT_EQ(run({"--jobs", "1", dir.file("large.pdf"), format, one}).status, 0);
        EXPECT_EQ(run({"--jobs", "6", dir.file("large.pdf"), format, six}).status, 0);
        const auto written = folderContents(one);
        EXPECT_EQ(written.size(), 3u) << format;
        EXPECT_TRUE(written == folderContents(six)) << format;
        EXPECT_EQ(readImage(one + "large0.png").width, 900) << format;
        EXPECT_EQ(readImage(one + "large2.png").width, 2400) << format;
    }
}

// A large grid must hold a sixteenth of its samples. In an output folder
// that is there already, that is known only as the rows are read and
// written: an image whose data ends short of it still writes no file and
// takes no number, so the names and messages are the same with one job or
// several, and where the folder is still to be made.
TEST(BatchRun, ManyJobsRefuseTheSparseGridsOneJobRefuses)
{
    TempDir dir;
    PdfBuilder pdf;
    const std::string grid =
        "/Type /XObject /Subtype /Image /Width 2400 /Height 2400 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Filter /FlateDecode";
    const size_t sixteenth = size_t(2400) * 2400 * 3 / 16;
    std::string rows;
    for (size_t i = 0; i < sixteenth; ++i)
        rows += static_cast<char>(i * 7 / 5);
    const int enough = pdf.addStream(grid, deflateBytes(rows));
    const int short_ = pdf.addStream(grid, deflateBytes(rows.substr(0, sixteenth - 1)));
    const int small = addRgbImage(pdf, 5, 3, [](int x, int y) { return static_cast<unsigned>(x * 40 + y); });
    addPageDrawing(pdf, {short_, enough, short_, small}, {{2400, 2400}, {2400, 2400}, {2400, 2400}, {5, 3}});
    pdf.writeTo(dir.file("sparse.pdf"));
    const std::string one = dir.file("one") + "/";
    const std::string six = dir.file("six") + "/";
    // The refusal must also hold where the output folder is still to be made.
    const std::string fresh = dir.file("fresh") + "/";
    std::filesystem::create_directory(one);
    std::filesystem::create_directory(six);
    const Outcome first = run({"--jobs", "1", dir.file("sparse.pdf"), "PNG24", one});
    const Outcome second = run({"--jobs", "6", dir.file("sparse.pdf"), "PNG24", six});
    const Outcome third = run({"--jobs", "6", dir.file("sparse.pdf"), "PNG24", fresh});
    EXPECT_EQ(first.status, 1);
    EXPECT_NE(first.err, "");
    for (const Outcome *other : {&second, &third}) {
        EXPECT_EQ(other->status, first.status);
        EXPECT_EQ(other->err, first.err);
    }
    const auto written = folderContents(one);
    EXPECT_EQ(written.size(), 2u);
    EXPECT_TRUE(written == folderContents(six));
    EXPECT_TRUE(written == folderContents(fresh));
    EXPECT_EQ(readImage(one + "sparse0.png").width, 2400);
    EXPECT_EQ(readImage(one + "sparse1.png").width, 5);
}

// A long file whose pages take long to read is listed in ranges of pages by
// idle workers, each in a document of its own: the images of every range
// come, in page order, with their numbers and names.
TEST(BatchRun, ManyJobsListALongFileInRanges)
{
    TempDir dir;
    PdfBuilder pdf;
    std::string drawing;
    for (int i = 0; i < 2000; ++i)
        drawing += "1 0 0 1 0 0 cm\n";
    const std::vector<int> withImages = {0, 49, 89, 129, 159};
    for (int page = 0; page < 160; ++page) {
        if (std::find(withImages.begin(), withImages.end(), page) == withImages.end()) {
            pdf.addPage(drawing);
            continue;
        }
        const int image = addRgbImage(pdf, 3 + page % 7, 2, [page](int x, int y) {
            return static_cast<unsigned>(page * 1000 + x * 40 + y);
        });
        pdf.addPage(drawing + "q 9 0 0 2 0 0 cm /Im0 Do Q\n",
                    "/XObject << /Im0 " + std::to_string(image) + " 0 R >>");
    }
    pdf.writeTo(dir.file("long.pdf"));
    const Outcome one = run({"--jobs", "1", "--list", dir.file("long.pdf")});
    const Outcome six = run({"--jobs", "6", "--list", dir.file("long.pdf")});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(six.out, one.out);
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 1 + 5) << one.out;
    const std::string oneFolder = dir.file("one") + "/";
    const std::string sixFolder = dir.file("six") + "/";
    EXPECT_EQ(run({"--jobs", "1", dir.file("long.pdf"), "PNG24", oneFolder}).status, 0);
    EXPECT_EQ(run({"--jobs", "6", dir.file("long.pdf"), "PNG24", sixFolder}).status, 0);
    EXPECT_EQ(folderContents(oneFolder).size(), 5u);
    EXPECT_TRUE(folderContents(oneFolder) == folderContents(sixFolder));
}

TEST(BatchRun, CollidingNamesKeepEveryImage)
{
    TempDir dir;
    // Eleven images here and two in doc1 make the names meet: when both count from 1, doc11 is
    // wanted by the last image of one and the first of the other.
    writeImagesPdf(dir.file("doc.pdf"), 11);
    writeImagesPdf(dir.file("doc1.pdf"), 2);
    writeImagesPdf(dir.file("a.pdf"), 3);
    writeImagesPdf(dir.file("a.PDF"), 2);
    // A file that was there before the run is still replaced (both a files write an a1).
    std::ofstream(dir.file("a1.png")) << "old";
    EXPECT_EQ(run({dir.path().string(), "PNG24"}).status, 0);

    std::vector<std::string> images;
    for (const std::string &name : listFolder(dir.path().string())) {
        if (name.size() > 4 && name.substr(name.size() - 4) == ".png")
            images.push_back(name);
    }
    // The old a1.png must not survive as an extra file, and no image may be lost, so the total is
    // exactly 18.
    EXPECT_EQ(images.size(), 11u + 2u + 3u + 2u);
    EXPECT_EQ(readImage(dir.file("a1.png")).format, "PNG");
    // Every written image is one of the fixtures' images: none was written over by another.
    std::vector<int> widths;
    for (const std::string &name : images)
        widths.push_back(readImage(dir.file(name)).width);
    std::sort(widths.begin(), widths.end());
    std::vector<int> expected;
    // Rebuilds the widths the fixtures were given, repeats included: width 2 is expected four
    // times, once per document, and width 4 twice, from the documents with 11 and 3 images.
    for (int count : {11, 2, 3, 2}) {
        for (int i = 0; i < count; ++i)
            expected.push_back(2 + i);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(widths, expected);
}

TEST(BatchRun, ProgressBarOnATerminalOnly)
{
    TempDir dir;
    writeImagesPdf(dir.file("a.pdf"), 3);
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + shellQuote(VEXTREL_PROGRAM) + " " +
                                shellQuote(dir.file("a.pdf")) + " PNG24";
    std::string terminal;
    // script runs the command on a pseudo-terminal, which makes the program believe it talks to a
    // person. Its -e option passes on the exit status of the command, so the comparison with 0
    // still means something.
    ASSERT_EQ(runShell("script -qec " + shellQuote(command) + " /dev/null", &terminal), 0);
    EXPECT_NE(terminal.find("1/1 files, 3 images"), std::string::npos) << terminal;
    // A return to the start of the line followed by the terminal's code for erasing to its end,
    // with which the bar is wiped.
    EXPECT_NE(terminal.find("\r\033[K"), std::string::npos);

    std::string quiet;
    ASSERT_EQ(runShell("script -qec " + shellQuote(command + " --quiet") + " /dev/null", &quiet), 0);
    // Here both streams go to files, so there is no terminal and nothing at all may be printed.
    const Outcome piped = run({dir.file("a.pdf"), "PNG24"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, "");
}

TEST(BatchRun, ListPrintsOneRowPerExtractedImage)
{
    TempDir dir;
    PdfBuilder pdf;
    const int first = addRgbImage(pdf, 4, 2, [](int, int) { return 0x102030u; });
    const int gray =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 3 /Height 1 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8 /Filter /FlateDecode",
                      deflateBytes("abc"));
    // The drawn size sets the resolution in the list: 4 x 2 pixels on 72 x 72 points, one inch
    // each way, give 4 and 2 ppi. On the second page 3 x 1 pixels on 36 x 72 points give 6 and 1.
    addPageDrawing(pdf, {first}, {{72, 72}});
    addPageDrawing(pdf, {gray}, {{36, 72}});
    pdf.writeTo(dir.file("two.pdf"));

    const Outcome all = run({"--list", dir.file("two.pdf")}, dir.path().string());
    EXPECT_EQ(all.status, 0) << all.err;
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(all.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        // Splits at runs of blanks, so the column widths do not matter here. It relies on the
        // file's path having no blanks in it.
        rows.emplace_back(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
    }
    const std::string file = dir.file("two.pdf");
    ASSERT_EQ(rows.size(), 3u) << all.out;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"file", "page", "num", "width", "height", "color", "bpc",
                                                 "filter", "object", "x-ppi", "y-ppi"}));
    // The object column holds the number that addStream returned. The num column counts on over
    // the pages, so the image on page 2 gets 1.
    EXPECT_EQ(rows[1], (std::vector<std::string>{file, "1", "0", "4", "2", "DeviceRGB", "8", "none",
                                                 std::to_string(first), "4", "2"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{file, "2", "1", "3", "1", "DeviceGray", "8", "FlateDecode",
                                                 std::to_string(gray), "6", "1"}));
    // A listing must not write any image.
    EXPECT_EQ(listFolder(dir.path().string()), std::vector<std::string>{"two.pdf"});

    // --pages numbers the images as if the selected pages were the whole file.
    const Outcome second = run({"--list", "--pages", "2-9", dir.file("two.pdf")});
    EXPECT_NE(second.out.find(file + "     1     0      3      1 DeviceGray"), std::string::npos)
        << second.out;
    EXPECT_EQ(run({"--pages", "2", dir.file("two.pdf"), "PNG24"}).status, 0);
    // A width of 3 proves that the image came from page 2, since the one on page 1 is 4 wide. It
    // is still numbered 0.
    EXPECT_EQ(readImage(dir.file("two0.png")).width, 3);
}

TEST(BatchRun, OptionsHelpVersionAndErrors)
{
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // 47 is the length of the expected text: a blank and a line break, the 43 characters of the
    // usage line, and two line breaks.
    EXPECT_EQ(help.out.substr(0, 47), " \n Vextrel  <inpath>  [ <format> [<outpath] ]\n\n");
    EXPECT_NE(help.out.find("--jobs N"), std::string::npos);
    EXPECT_EQ(run({"--version"}).out.substr(0, 8), "vextrel ");

    const Outcome unknown = run({"--jbos", "4", "x.pdf"});
    // A wrong command line gives 2, which keeps it apart from the 1 of a run in which some input
    // failed.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "vextrel: unknown option '--jbos'\nTry 'vextrel --help' for the options.\n");
    EXPECT_EQ(unknown.out, "");
    // There must be at least one job.
    EXPECT_EQ(run({"--jobs", "0", "x.pdf"}).status, 2);

    // An unknown format still writes BMP32, with a warning.
    TempDir dir;
    writeImagesPdf(dir.file("a.pdf"), 1);
    const Outcome fallback = run({dir.file("a.pdf"), "PNG48"});
    // The fallback is a warning and not a failure, so the status stays 0.
    EXPECT_EQ(fallback.status, 0);
    EXPECT_EQ(fallback.err, "vextrel: warning: unknown format 'PNG48', writing BMP32\n");
    EXPECT_EQ(readImage(dir.file("a0.bmp")).format, "BMP");
}

TEST(BatchRun, ABatchRunMapsNoGuiLibrary)
{
    TempDir dir;
    writeImagesPdf(dir.file("a.pdf"), 2);
    // The loader reports every library the process maps, dlopen included.
    std::string loaded;
    // LD_DEBUG=files makes the loader log its work to standard error, which is merged into the
    // captured text.
    runShell("env -u DISPLAY LD_DEBUG=files " + shellQuote(VEXTREL_PROGRAM) + " " +
                 shellQuote(dir.file("a.pdf")) + " PNG24 2>&1",
             &loaded);
    // Finding libpng proves that the log was really captured. Without this check the two searches
    // below would also succeed on an empty text.
    EXPECT_NE(loaded.find("libpng"), std::string::npos);
    EXPECT_EQ(loaded.find("libQt"), std::string::npos);
    EXPECT_EQ(loaded.find("vextrel-window"), std::string::npos);

    // Without the window library beside it (or installed) the window cannot
    // open, and the program says so.
    std::filesystem::copy_file(VEXTREL_PROGRAM, dir.file("vextrel"));
    chmod(dir.file("vextrel").c_str(), 0755);
    std::string output;
    // Started without arguments, the program tries to open its window.
    EXPECT_EQ(runShell(shellQuote(dir.file("vextrel")) + " 2>&1", &output), 1);
    EXPECT_NE(output.find("libvextrel-window.so not found"), std::string::npos) << output;
}

TEST(BatchRun, WindowsComeFromTheLoadedLibrary)
{
    TempDir dir;
    writeImagesPdf(dir.file("a.pdf"), 1);
    // The window and the usage window stay until closed: still running when
    // the time is up means they opened, and the window library was mapped.
    for (const std::string &arguments :
         {std::string("--open ") + shellQuote(dir.file("a.pdf")), std::string("/?")}) {
        std::string output;
        // Qt's offscreen platform needs no real display; DISPLAY is set so that the program goes
        // for a window instead of printing the usage text. timeout ends the process after 4
        // seconds.
        const int status = runShell("DISPLAY=:0 QT_QPA_PLATFORM=offscreen LD_DEBUG=files timeout 4 " +
                                        shellQuote(VEXTREL_PROGRAM) + " " + arguments + " 2>&1",
                                    &output);
        // timeout returns 124 when it had to stop the command. The loader's log is long, so only
        // its first 2000 characters go into a failure message.
        EXPECT_EQ(status, 124) << arguments << output.substr(0, 2000);
        EXPECT_NE(output.find("libvextrel-window.so"), std::string::npos) << arguments;
    }
}

// A shell command listing the files process pid has open that have no name
// (made without one, or removed), one a line.
std::string unnamedFiles(const std::string &pid)
{
    return "ls -l /proc/" + pid + "/fd 2>/dev/null | grep '(deleted)'";
}

TEST(BatchRun, AnInterruptedRunLeavesNoTemporaryFile)
{
    TempDir dir;
    PdfBuilder pdf;
    std::vector<int> images;
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < 6; ++i) {
        images.push_back(addRgbImage(pdf, 1200, 1200, [i](int x, int y) {
            return static_cast<unsigned>((x * 13 + y * 7 + i) * 2654435761u >> 8);
        }));
        sizes.emplace_back(1200, 1200);
    }
    addPageDrawing(pdf, images, sizes);
    pdf.writeTo(dir.file("big.pdf"));
    const std::string out = dir.file("out") + "/";
    mkdir(out.c_str(), 0777);

    // Sends SIGTERM as soon as a file is being written: a hidden temporary
    // file in the output folder, or where the file system allows files
    // without a name, an open file that has none.
    const std::string script = shellQuote(VEXTREL_PROGRAM) + " --jobs 2 " + shellQuote(dir.file("big.pdf")) +
                               " PNG24 " + shellQuote(out) + " & pid=$!; for i in $(seq 1 2000); do " +
                               "{ ls -A " + shellQuote(out) + " | grep -q '^\\.' || " + unnamedFiles("$pid") +
                               " | grep -q .; } && break; sleep 0.01; done; " +
                               "kill -TERM $pid; wait $pid 2>/dev/null; echo status=$?";
    std::string output;
    runShell(script, &output);
    EXPECT_NE(output.find("status=143"), std::string::npos) << output;
    for (const std::string &name : listFolder(out)) {
        EXPECT_NE(name[0], '.') << name;
        EXPECT_EQ(readImage(out + name).width, 1200) << name;
    }
    EXPECT_LT(listFolder(out).size(), 6u);
}

// A file slow to open has one document for its images, so the workers go
// on to the next file's images, whose files wait for names that only come
// once the slow file's images are done. Interrupted then, the run still
// ends, and leaves no temporary file.
TEST(BatchRun, AnInterruptedRunEndsWhileFilesWaitForNames)
{
    TempDir dir;
    PdfBuilder slow;
    for (int i = 0; i < 20000; ++i)
        slow.addObject("<< /Filler " + std::to_string(i) + " >>");
    std::vector<int> images;
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < 3; ++i) {
        images.push_back(addRgbImage(slow, 1000, 1000, [i](int x, int y) {
            return static_cast<unsigned>((x * 13 + y * 7 + i) * 2654435761u >> 8);
        }));
        sizes.emplace_back(1000, 1000);
    }
    addPageDrawing(slow, images, sizes);
    slow.writeTo(dir.file("a.pdf"));
    writeImagesPdf(dir.file("b.pdf"), 6);
    const std::string out = dir.file("out") + "/";
    mkdir(out.c_str(), 0777);

    // SIGTERM once the small file's images are written and wait for their
    // names: three hidden temporary files, or open files without a name.
    // A run that does not end is killed after a minute, and fails the test.
    const std::string script =
        shellQuote(VEXTREL_PROGRAM) + " --jobs 4 " + shellQuote(dir.path().string()) + " PNG24 " +
        shellQuote(out) + " & pid=$!; (sleep 60; kill -KILL $pid) >/dev/null 2>&1 & " +
        "watch=$!; for i in $(seq 1 2000); do [ $(( $(ls -A " + shellQuote(out) + " | grep -c '^\\.b') + $(" +
        unnamedFiles("$pid") + " | grep -c .) )) -ge 3 ] && break; sleep 0.01; done; " +
        "kill -TERM $pid; wait $pid 2>/dev/null; echo status=$?; kill $watch";
    std::string output;
    runShell(script, &output);
    EXPECT_NE(output.find("status=143"), std::string::npos) << output;
    for (const std::string &name : listFolder(out))
        EXPECT_NE(name[0], '.') << name;
}

TEST(BatchRun, ParallelRecipeGivesEachFileAFolderOfItsOwn)
{
    TempDir dir;
    mkdir(dir.file("archive").c_str(), 0777);
    // Both folders hold an x.pdf, so their images would have the same names if they were written
    // to one place.
    for (const char *folder : {"archive/a", "archive/b"}) {
        mkdir(dir.file(folder).c_str(), 0777);
        writeImagesPdf(dir.file(std::string(folder) + "/x.pdf"), 2);
    }
    std::ofstream(dir.file("archive/b/broken.pdf")) << "not a PDF";
    // ":" is this machine; a list of ssh logins spreads the files over hosts.
    std::ofstream(dir.file("hosts")) << ":\n";
    // The script is given no path to the program, so the program's folder is put first in PATH for
    // it.
    const std::string program = std::filesystem::path(VEXTREL_PROGRAM).parent_path().string();
    std::string output;
    const int status =
        runShell("PATH=" + shellQuote(program) + ":$PATH sh " +
                     shellQuote(std::string(E2E_SCRIPTS) + "/parallel_recipe.sh") + " " +
                     shellQuote(dir.file("hosts")) + " " + shellQuote(dir.file("archive")) + " PNG24 2>&1",
                 &output);
    // One file failed, and the job log says which.
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(readFile(dir.file("archive/out.log")).find("broken.pdf"), std::string::npos);
    // The tree below out repeats the input folders and adds one folder per document, which is why
    // both can hold x0.png and x1.png.
    for (const char *folder : {"archive/out/a/x", "archive/out/b/x"})
        EXPECT_EQ(listFolder(dir.file(folder)), (std::vector<std::string>{"x0.png", "x1.png"})) << folder;
    EXPECT_EQ(listFolder(dir.file("archive/out/b/broken")), std::vector<std::string>{});
}

TEST(BatchRun, NativeKeepsStoredCodingsAndWritesTheRestAsPng)
{
    TempDir dir;
    PdfBuilder pdf;
    std::string pixels;
    for (int i = 0; i < 8 * 8 * 3; ++i)
        pixels += static_cast<char>(i * 5);
    // Kept as a string because the written file is compared with these exact bytes at the end.
    const std::string jpeg = encodeJpeg(reinterpret_cast<const unsigned char *>(pixels.data()), 8, 8, 3);
    const int rgbJpeg =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB "
                      "/BitsPerComponent 8 /Filter /DCTDecode",
                      jpeg);
    // The same JPEG under an inverting /Decode cannot stay as stored.
    const int inverted =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB "
                      "/BitsPerComponent 8 /Filter /DCTDecode /Decode [1 0 1 0 1 0]",
                      jpeg);
    // Two pixels of four bytes each. The length 8 is passed because the data contains zero bytes,
    // and a string built from the bare literal would stop at the first one.
    const int cmyk =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceCMYK "
                      "/BitsPerComponent 8 /Filter /FlateDecode",
                      deflateBytes(std::string("\x00\x40\x80\xff\xff\x00\x00\x10", 8)));
    const int gray =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8",
                      std::string("\x10\xf0", 2));
    addPageDrawing(pdf, {rgbJpeg, inverted, cmyk, gray}, {{8, 8}, {8, 8}, {2, 1}, {2, 1}});
    pdf.writeTo(dir.file("n.pdf"));

    const Outcome outcome = run({dir.file("n.pdf"), "native"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The extension shows the choice made for each image in drawing order: the plain JPEG stays a
    // JPEG, the one with /Decode becomes PNG, CMYK goes to TIFF and gray to PNG.
    EXPECT_EQ(listFolder(dir.path().string()),
              (std::vector<std::string>{"n.pdf", "n0.jpg", "n1.png", "n2.tif", "n3.png"}));
    // Equal bytes mean that the stored JPEG was passed through and not decoded and compressed
    // again, which would lose quality.
    EXPECT_TRUE(readFile(dir.file("n0.jpg")) == jpeg);
    EXPECT_EQ(readImage(dir.file("n1.png")).width, 8);
    const ReadImage tiff = readImage(dir.file("n2.tif"));
    EXPECT_EQ(tiff.mode, "CMYK");
    EXPECT_EQ(tiff.width, 2);
    const ReadImage png = readImage(dir.file("n3.png"));
    // The gray bytes 10 and f0 come back with the same value in all three channels of the reader's
    // output.
    EXPECT_EQ(png.rows, std::vector<std::string>{"101010 f0f0f0"});
}

} // namespace
