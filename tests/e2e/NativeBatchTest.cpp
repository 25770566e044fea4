// NATIVE in the batch run: 8-bit CMYK samples make the same TIFF file
// whether they are read as they are decoded or decoded whole, and images
// without a stored form of their own become PNG files.
#include "support/FixtureEncoding.h"
#include "support/PdfBuilder.h"
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::string readFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> listFolder(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Samples just over the size that is held in memory, in rows that change
// along and across.
constexpr int width = 1024;
constexpr int height = 1025;

std::string cmykSamples()
{
    std::string samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                samples += static_cast<char>((x * (c + 1) + y * 3) & 0xff);
    return samples;
}

// PNG "Up" rows: each row's difference from the one above, after its type byte.
std::string upPredicted(const std::string &samples)
{
    const size_t rowBytes = width * 4;
    std::string rows;
    for (size_t y = 0; y < height; ++y) {
        rows += '\x02';
        for (size_t i = 0; i < rowBytes; ++i) {
            const unsigned char above = y > 0 ? samples[(y - 1) * rowBytes + i] : 0;
            rows += static_cast<char>(static_cast<unsigned char>(samples[y * rowBytes + i]) - above);
        }
    }
    return rows;
}

std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char b : bytes) {
        text += digits[static_cast<unsigned char>(b) >> 4];
        text += digits[static_cast<unsigned char>(b) & 15];
    }
    return text + ">";
}

TEST(NativeBatch, CmykSamplesMakeTheSameTiffHoweverTheyAreDecoded)
{
    TempDir dir;
    PdfBuilder pdf;
    const std::string samples = cmykSamples();
    const std::string grid = "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                             std::to_string(height) + " /BitsPerComponent 8 ";
    const std::string cmyk = grid + "/ColorSpace /DeviceCMYK ";
    const std::string deflated = deflateBytes(samples);
    const std::string small = "/Type /XObject /Subtype /Image /Width " + std::to_string(width) +
                              " /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceCMYK ";
    std::vector<int> images = {
        // Read as they are decoded: Flate, Flate with a predictor, unfiltered.
        pdf.addStream(cmyk + "/Filter /FlateDecode", deflated),
        pdf.addStream(cmyk + "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Colors 4 /Columns " +
                          std::to_string(width) + " >>",
                      deflateBytes(upPredicted(samples))),
        pdf.addStream(cmyk, samples),
        // Decoded whole: a chain of filters.
        pdf.addStream(cmyk + "/Filter [/ASCIIHexDecode /FlateDecode]", hex(deflated)),
        // Data that ends before the last row has no CMYK form.
        pdf.addStream(cmyk + "/Filter /FlateDecode", deflated.substr(0, deflated.size() / 2)),
        pdf.addStream(cmyk, samples.substr(0, samples.size() - 1)),
        // Two rows are held in memory as they are decoded, or decoded whole.
        pdf.addStream(small + "/Filter /FlateDecode", deflateBytes(samples.substr(0, width * 8))),
        pdf.addStream(small + "/Filter [/ASCIIHexDecode /FlateDecode]",
                      hex(deflateBytes(samples.substr(0, width * 8)))),
        pdf.addStream(small + "/Filter /FlateDecode", deflateBytes(samples.substr(0, width * 8 - 1))),
        // Flate RGB has no stored form of its own.
        pdf.addStream("/Type /XObject /Subtype /Image /Width 8 /Height 4 /BitsPerComponent 8 "
                      "/ColorSpace /DeviceRGB /Filter /FlateDecode",
                      deflateBytes(samples.substr(0, 8 * 4 * 3))),
    };
    std::string content;
    std::string resources = "/XObject <<";
    for (size_t i = 0; i < images.size(); ++i) {
        content += "q 30 0 0 9 0 " + std::to_string(i * 10) + " cm /Im" + std::to_string(i) + " Do Q\n";
        resources += " /Im" + std::to_string(i) + " " + std::to_string(images[i]) + " 0 R";
    }
    pdf.addPage(content, resources + " >>");
    pdf.writeTo(dir.file("c.pdf"));

    std::string output;
    const int status =
        runShell("env -u DISPLAY -u WAYLAND_DISPLAY " + shellQuote(VEXTREL_PROGRAM) + " --jobs 1 " +
                     shellQuote(dir.file("c.pdf")) + " NATIVE " + shellQuote(dir.file("out/")) + " 2>&1",
                 &output);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(listFolder(dir.file("out")),
              (std::vector<std::string>{"c0.tif", "c1.tif", "c2.tif", "c3.tif", "c4.png", "c5.png", "c6.tif",
                                        "c7.tif", "c8.png", "c9.png"}));
    const std::string tiff = readFile(dir.file("out/c3.tif"));
    ASSERT_GT(tiff.size(), 100u);
    for (const char *name : {"out/c0.tif", "out/c1.tif", "out/c2.tif"})
        EXPECT_TRUE(readFile(dir.file(name)) == tiff) << name;
    EXPECT_TRUE(readFile(dir.file("out/c6.tif")) == readFile(dir.file("out/c7.tif")));

    // The samples are those of the file.
    std::string read;
    ASSERT_EQ(runShell("/usr/bin/python3 -c " +
                           shellQuote("import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                      "sys.stdout.write(im.mode + chr(32) + im.tobytes().hex())") +
                           " " + shellQuote(dir.file("out/c0.tif")),
                       &read),
              0);
    EXPECT_TRUE(read == "CMYK " + hex(samples).substr(0, samples.size() * 2));
}

} // namespace
