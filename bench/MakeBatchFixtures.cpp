// Writes the inputs of the batch comparison (bench/batch_vs_others.sh):
//   make_batch_fixtures stress <file>   40 pages of 6 mixed images of 900 x 650
//   make_batch_fixtures folder <dir>    200 small files of 4 mixed images
//   make_batch_fixtures large <file>    one 8000 x 8000 RGB Flate image
#include "support/FixtureEncoding.h"
#include "support/PdfBuilder.h"

#include <cstdio>
#include <random>
#include <string>

namespace
{

// Returns the entries without the enclosing << >>. space is pasted in as PDF syntax, so it can be
// a name or a whole array; an empty filter leaves the /Filter entry out.
std::string imageDict(int w, int h, const std::string &space, int bits, const std::string &filter)
{
    return "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
           " /ColorSpace " + space + " /BitsPerComponent " + std::to_string(bits) +
           (filter.empty() ? "" : " /Filter " + filter);
}

// One image of kind k (Flate RGB, JPEG RGB, Flate gray, indexed, CMYK).
int addImage(PdfBuilder &pdf, int kind, int w, int h, std::mt19937 &random)
{
    // The remainder lets callers pass a running counter: kind 7 gives the gray image of case 2.
    switch (kind % 5) {
    case 0:
        return pdf.addStream(imageDict(w, h, "/DeviceRGB", 8, "/FlateDecode"),
                             deflateBytes(photoPicture(w, h, 3, random)));
    case 1: {
        const std::string rgb = photoPicture(w, h, 3, random);
        JpegOptions options;
        options.quality = 85;
        return pdf.addStream(
            imageDict(w, h, "/DeviceRGB", 8, "/DCTDecode"),
            encodeJpeg(reinterpret_cast<const unsigned char *>(rgb.data()), w, h, 3, options));
    }
    case 2:
        return pdf.addStream(imageDict(w, h, "/DeviceGray", 8, "/FlateDecode"),
                             deflateBytes(photoPicture(w, h, 1, random)));
    case 3: {
        std::string indices = photoPicture(w, h, 1, random);
        // Scales samples of 0 to 255 down to the 16 palette indices: 200 / 16 = 12. The unsigned
        // cast matters where char is signed, since 200 would otherwise be read as -56 and give a
        // negative index.
        for (char &c : indices)
            c = static_cast<char>(static_cast<unsigned char>(c) / 16);
        std::string palette;
        // Sixteen RGB entries, 48 bytes, to match the highest index 15 in the colour space; the
        // last entry is 240, 15, 120.
        for (int k = 0; k < 16; ++k)
            palette += {static_cast<char>(k * 16), static_cast<char>(255 - k * 16), static_cast<char>(k * 8)};
        // Added before the image, whose colour space refers to the palette by this object number.
        const int lookup = pdf.addStream("", palette);
        return pdf.addStream(
            imageDict(w, h, "[/Indexed /DeviceRGB 15 " + std::to_string(lookup) + " 0 R]", 8, "/FlateDecode"),
            deflateBytes(indices));
    }
    default:
        return pdf.addStream(imageDict(w, h, "/DeviceCMYK", 8, "/FlateDecode"),
                             deflateBytes(photoPicture(w, h, 4, random)));
    }
}

void addPage(PdfBuilder &pdf, const std::vector<int> &images, int w, int h)
{
    std::string content;
    std::string resources = "/XObject <<";
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string name = "/I" + std::to_string(i);
        // An image fills the unit square, so the matrix scales it to w x h at the origin, where
        // later images cover earlier ones. Without q and Q the scales would multiply from one
        // image to the next.
        content += "q " + std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0 cm " + name + " Do Q\n";
        resources += " " + name + " " + std::to_string(images[i]) + " 0 R";
    }
    pdf.addPage(content, resources + " >>");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_batch_fixtures stress|folder|large <path>\n");
        return 1;
    }
    const std::string what = argv[1];
    const std::string path = argv[2];
    // The fixed seed starts every run from the same generator state.
    std::mt19937 random(2024);
    if (what == "stress") {
        PdfBuilder pdf;
        for (int page = 0; page < 40; ++page) {
            std::vector<int> images;
            // Numbers the images 0 to 239 across the pages, so the five kinds come up 48 times
            // each and a page starts one kind later than the page before.
            for (int i = 0; i < 6; ++i)
                images.push_back(addImage(pdf, page * 6 + i, 900, 650, random));
            addPage(pdf, images, 900, 650);
        }
        pdf.writeTo(path);
    } else if (what == "folder") {
        for (int f = 0; f < 200; ++f) {
            PdfBuilder pdf;
            std::vector<int> images;
            // File 0 gets kinds 0 to 3, file 1 kinds 1 to 4, and so on. The widths run 240, 256,
            // 272, 240, though all are drawn at 240 x 180.
            for (int i = 0; i < 4; ++i)
                images.push_back(addImage(pdf, f + i, 240 + 16 * (i % 3), 180, random));
            addPage(pdf, images, 240, 180);
            char name[32];
            std::snprintf(name, sizeof name, "/file%03d.pdf", f);
            pdf.writeTo(path + name);
        }
    } else if (what == "large") {
        PdfBuilder pdf;
        // Kind 0 is the Flate RGB image: 8000 x 8000 x 3 bytes, 192 million before compression.
        addPage(pdf, {addImage(pdf, 0, 8000, 8000, random)}, 8000, 8000);
        pdf.writeTo(path);
    } else {
        return 1;
    }
    return 0;
}
