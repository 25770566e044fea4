// Runs the vextrel program on fixture PDFs and checks the files it writes.
#include "support/PdfBuilder.h"
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Runs vextrel with the arguments in folder cwd, without a display.
int vextrel(const std::vector<std::string> &arguments, const std::string &cwd, std::string *output = nullptr)
{
    std::string command =
        "cd " + shellQuote(cwd) + " && env -u DISPLAY -u WAYLAND_DISPLAY " + shellQuote(VEXTREL_PROGRAM);
    for (const std::string &argument : arguments)
        command += " " + shellQuote(argument);
    return runShell(command + " 2>&1", output);
}

struct ReadImage {
    std::string format;
    int width = 0;
    int height = 0;
    std::string mode;
    std::vector<std::string> rows; // "rrggbb rrggbb ..."
};

ReadImage readImage(const std::string &path)
{
    std::string output;
    ReadImage image;
    if (runShell("/usr/bin/python3 " + shellQuote(std::string(E2E_SCRIPTS) + "/read_image.py") + " " +
                     shellQuote(path) + " 2>/dev/null",
                 &output) != 0)
        return image;
    std::istringstream lines(output);
    lines >> image.format >> image.width >> image.height >> image.mode;
    std::string row;
    std::getline(lines, row);
    while (std::getline(lines, row))
        image.rows.push_back(row);
    return image;
}

// The entries of a folder, sorted.
std::vector<std::string> listFolder(const std::string &folder)
{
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
            if (name.size() > 4 && name.substr(name.size() - 4) == ".pdf")
                names.push_back(name.substr(0, name.size() - 4));
        }
        closedir(dir);
    }
    return names;
}

// An RGB image XObject of w x h pixels whose pixel (x, y) has the given
// colour function; returns the stream's object number.
template <typename Colour> int addRgbImage(PdfBuilder &pdf, int w, int h, Colour colour)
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
                             std::to_string(h) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                         data);
}

// A page that draws each image once at its own size.
void addPageDrawing(PdfBuilder &pdf, const std::vector<int> &images,
                    const std::vector<std::pair<int, int>> &sizes)
{
    std::string content;
    std::string resources = "/XObject <<";
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string name = "/Im" + std::to_string(i);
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
    return stat(path.c_str(), &info) == 0;
}

TEST(BatchRun, FolderWithoutOutputNumbersFirstFileFromZeroAndLaterFilesFromOne)
{
    TempDir dir;
    writeImagesPdf(dir.file("a.pdf"), 3);
    writeImagesPdf(dir.file("b.pdf"), 2);
    EXPECT_EQ(vextrel({dir.path().string(), "BMP32"}, "/"), 0);

    std::vector<std::string> expected = {"a.pdf", "b.pdf"};
    const std::vector<std::string> order = listedPdfs(dir.path().string());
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
    EXPECT_EQ(vextrel({dir.file("*.PDF"), "png24", dir.file("out/X.ignored")}, "/"), 0);
    EXPECT_EQ(listFolder(dir.file("out")),
              (std::vector<std::string>{"X0.png", "X1.png", "X2.png", "X3.png", "X4.png"}));

    // A folder whose parent is missing is not created, and nothing is written.
    EXPECT_EQ(vextrel({dir.file("a.pdf"), "PNG24", dir.file("missing/deeper/")}, "/"), 0);
    EXPECT_FALSE(exists(dir.file("missing")));
}

TEST(BatchRun, PixelsReadBackByAnIndependentReader)
{
    TempDir dir;
    PdfBuilder pdf;
    // An even width: PIL misreads PCX rows padded to an even byte count.
    const int image = addRgbImage(pdf, 4, 2, [](int x, int y) {
        const unsigned colours[2][4] = {{0xff0000, 0x00ff00, 0x0000ff, 0x102030},
                                        {0x000000, 0x808080, 0xffffff, 0xfedcba}};
        return colours[y][x];
    });
    addPageDrawing(pdf, {image}, {{4, 2}});
    pdf.writeTo(dir.file("rgb.pdf"));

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
        EXPECT_EQ(read.rows,
                  (std::vector<std::string>{"ff0000 00ff00 0000ff 102030", "000000 808080 ffffff fedcba"}))
            << c.keyword;
    }
}

TEST(BatchRun, BadFilesAmongGoodOnesAreSkipped)
{
    TempDir dir;
    writeImagesPdf(dir.file("good.pdf"), 1);
    std::ofstream(dir.file("text.pdf")) << "this is not a PDF file";
    {
        std::string truncated;
        PdfBuilder pdf;
        addPageDrawing(pdf, {addRgbImage(pdf, 2, 2, [](int, int) { return 0x123456u; })}, {{2, 2}});
        truncated = pdf.build();
        std::ofstream(dir.file("cut.pdf"), std::ios::binary) << truncated.substr(0, truncated.size() / 2);
    }
    {
        PdfBuilder pdf;
        addPageDrawing(pdf, {addRgbImage(pdf, 2, 2, [](int, int) { return 0x123456u; })}, {{2, 2}});
        pdf.encrypt("secret");
        pdf.writeTo(dir.file("locked.pdf"));
    }
    mkdir(dir.file("folder.pdf").c_str(), 0777);
    const std::string out = dir.file("out") + "/";
    mkdir(out.c_str(), 0777);

    std::string output;
    EXPECT_EQ(vextrel({dir.path().string() + "/", "PNG24", out}, "/", &output), 0);
    EXPECT_EQ(output, "");
    const std::vector<std::string> written = listFolder(out);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].substr(0, 4), "good");
}

TEST(BatchRun, EncryptedWithEmptyUserPasswordIsExtracted)
{
    TempDir dir;
    PdfBuilder pdf;
    addPageDrawing(pdf, {addRgbImage(pdf, 2, 1, [](int x, int) { return x == 0 ? 0xff8000u : 0x0080ffu; })},
                   {{2, 1}});
    pdf.encrypt("");
    pdf.writeTo(dir.file("open.pdf"));
    EXPECT_EQ(vextrel({dir.file("open.pdf"), "PNG24"}, "/"), 0);
    EXPECT_EQ(readImage(dir.file("open0.png")).rows, (std::vector<std::string>{"ff8000 0080ff"}));
}

TEST(BatchRun, HugeDeclaredImageWithLittleDataNeitherCrashesNorWrites)
{
    TempDir dir;
    PdfBuilder pdf;
    const int huge = pdf.addStream("/Type /XObject /Subtype /Image /Width 100000 /Height 100000 "
                                   "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                                   "abc");
    addPageDrawing(pdf, {huge}, {{100000, 100000}});
    pdf.writeTo(dir.file("huge.pdf"));
    EXPECT_EQ(vextrel({dir.file("huge.pdf"), "PNG24"}, "/"), 0);
    EXPECT_EQ(listFolder(dir.path().string()), std::vector<std::string>{"huge.pdf"});
}

TEST(BatchRun, UsageTextWithoutDisplayGoesToStandardOutput)
{
    TempDir dir;
    std::string output;
    EXPECT_EQ(vextrel({"/Help"}, dir.path().string(), &output), 0);
    std::vector<std::string> lines;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[1], " Vextrel  <inpath>  [ <format> [<outpath] ]");
    EXPECT_EQ(lines[17], "       ");
    EXPECT_EQ(listFolder(dir.path().string()), std::vector<std::string>{});
}

TEST(BatchRun, MissingInputWritesNothingAndExitsZero)
{
    TempDir dir;
    std::string output;
    EXPECT_EQ(vextrel({dir.file("nothing/here.pdf"), "PNG24"}, dir.path().string(), &output), 0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(vextrel({"none.pdf"}, dir.path().string(), &output), 0);
    EXPECT_EQ(listFolder(dir.path().string()), std::vector<std::string>{});
}

} // namespace
