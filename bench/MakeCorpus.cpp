// Writes a corpus of PDF files for the extraction benchmark: many images of
// the kinds Vextrel reads (Flate RGB and gray, JPEG, indexed, CMYK, 1-bit).
//   make_corpus <folder> [files] [images per file]
#include "support/FixtureEncoding.h"
#include "support/PdfBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{

// rgb holds width * height * 3 bytes, the samples of a pixel side by side.
std::string jpeg(const std::string &rgb, int width, int height)
{
    JpegOptions options;
    options.quality = 85;
    return encodeJpeg(reinterpret_cast<const unsigned char *>(rgb.data()), width, height, 3, options);
}

// Gives the dictionary entries only, without << >>. space goes in unquoted, which lets the indexed
// case pass an array with an object reference.
std::string imageDict(int w, int h, const std::string &space, int bits, const std::string &filter)
{
    return "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
           " /ColorSpace " + space + " /BitsPerComponent " + std::to_string(bits) +
           (filter.empty() ? "" : " /Filter " + filter);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_corpus <folder> [files] [images per file]\n");
        return 1;
    }
    const std::string folder = argv[1];
    // atoi returns 0 for text that is no number, and a count of 0 or less writes no files.
    const int files = argc > 2 ? std::atoi(argv[2]) : 10;
    const int perFile = argc > 3 ? std::atoi(argv[3]) : 20;
    // One generator with a fixed seed serves all the files, so it starts from the same state in
    // every run.
    std::mt19937 random(12345);
    for (int f = 0; f < files; ++f) {
        PdfBuilder pdf;
        std::string content;
        std::string resources = "/XObject <<";
        for (int i = 0; i < perFile; ++i) {
            // Widths step from 300 to 522 and heights from 200 to 316, varying with both file and
            // image. For f = 1 and i = 2 the size is 300 + 37 * 3 = 411 by 200 + 29 * 0 = 200.
            const int w = 300 + 37 * ((f + i) % 7);
            const int h = 200 + 29 * ((f * 3 + i) % 5);
            int image = 0;
            // With the default 20 images per file, cases 0 and 1 come up four times and the others
            // three.
            switch (i % 6) {
            case 0:
                image = pdf.addStream(imageDict(w, h, "/DeviceRGB", 8, "/FlateDecode"),
                                      deflateBytes(photoPicture(w, h, 3, random)));
                break;
            case 1:
                image = pdf.addStream(imageDict(w, h, "/DeviceRGB", 8, "/DCTDecode"),
                                      jpeg(photoPicture(w, h, 3, random), w, h));
                break;
            case 2:
                image = pdf.addStream(imageDict(w, h, "/DeviceGray", 8, "/FlateDecode"),
                                      deflateBytes(photoPicture(w, h, 1, random)));
                break;
            case 3: {
                std::string indices = photoPicture(w, h, 1, random);
                // Reduces each byte to an index of 0 to 15, the range the palette covers: 255 / 16
                // = 15. Reading it as unsigned keeps bytes above 127 from turning negative.
                for (char &c : indices)
                    c = static_cast<char>(static_cast<unsigned char>(c) / 16);
                std::string palette;
                for (int k = 0; k < 16; ++k)
                    palette += {static_cast<char>(k * 16), static_cast<char>(255 - k * 16),
                                static_cast<char>(k * 8)};
                // The palette's object number must be known before the image dictionary that names
                // it is built.
                const int lookup = pdf.addStream("", palette);
                image = pdf.addStream(imageDict(w, h,
                                                "[/Indexed /DeviceRGB 15 " + std::to_string(lookup) + " 0 R]",
                                                8, "/FlateDecode"),
                                      deflateBytes(indices));
                break;
            }
            case 4:
                image = pdf.addStream(imageDict(w, h, "/DeviceCMYK", 8, "/FlateDecode"),
                                      deflateBytes(photoPicture(w, h, 4, random)));
                break;
            default: {
                // Rows of 1-bit samples are padded to a whole byte, as PDF requires: a width of
                // 411 takes 52 bytes.
                const int rowBytes = (w + 7) / 8;
                std::string bits(static_cast<size_t>(rowBytes) * h, '\0');
                // Draws a checkerboard of cells 9 pixels wide and 7 high, setting only the 1 bits
                // (white in DeviceGray) over the zeroed buffer. The leftmost pixel is the highest
                // bit: x = 10, y = 0 lies in the second cell and sets 0x20 in byte 1.
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (((x / 9) ^ (y / 7)) & 1)
                            bits[static_cast<size_t>(y) * rowBytes + x / 8] |=
                                static_cast<char>(0x80 >> (x % 8));
                image = pdf.addStream(imageDict(w, h, "/DeviceGray", 1, "/FlateDecode"), deflateBytes(bits));
                break;
            }
            }
            const std::string name = "/I" + std::to_string(i);
            // Scales the unit square to the image's own pixel size at the origin. q and Q confine
            // the matrix to this image, so the next one starts unscaled.
            content += "q " + std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0 cm " + name + " Do Q\n";
            resources += " " + name + " " + std::to_string(image) + " 0 R";
        }
        // All images of a file go on this single page.
        pdf.addPage(content, resources + " >>");
        char name[32];
        // Two digits are a minimum: file 7 becomes /doc07.pdf and file 100 /doc100.pdf. The
        // leading slash joins the name to the folder.
        std::snprintf(name, sizeof name, "/doc%02d.pdf", f);
        pdf.writeTo(folder + name);
    }
    return 0;
}
