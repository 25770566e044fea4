// Writes examples/example.pdf: a three-page document with images of the kinds
// Vextrel reads (Flate RGB, gray, indexed, CMYK, 1-bit CCITT-free bilevel, a
// JPEG, an image inside a form XObject), some text and vector art.
//   make_example <output.pdf>
#include "support/FixtureEncoding.h"
#include "support/PdfBuilder.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

std::string jpeg(int width, int height)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Multiplying before dividing keeps the ramp: at width 160, x = 159 gives 40545 / 160
            // = 253, while 159 / 160 alone would be 0.
            pixels.push_back(static_cast<unsigned char>(255 * x / width));
            // The sine term stays within 1..255, so it fits a byte.
            pixels.push_back(static_cast<unsigned char>(128 + 127 * std::sin(y / 6.0)));
            pixels.push_back(static_cast<unsigned char>(255 * y / height));
        }
    }
    return encodeJpeg(pixels.data(), width, height, 3);
}

// Returns bare dictionary entries, without the enclosing brackets or a /Length. space and filter
// are pasted in as PDF syntax, so names need their slash; an empty filter leaves out /Filter, for
// samples stored raw.
std::string imageDict(int w, int h, const std::string &space, int bits, const std::string &filter)
{
    return "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
           " /ColorSpace " + space + " /BitsPerComponent " + std::to_string(bits) +
           (filter.empty() ? "" : " /Filter " + filter);
}

// An indirect reference with generation 0: 7 gives "7 0 R".
std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_example <output.pdf>\n");
        return 1;
    }
    PdfBuilder pdf;

    // Page 1: an RGB gradient (Flate), a gray ramp and an indexed image.
    std::string rgb;
    // All three samples fit a byte: x * 2 ends at 254, y * 2 at 190, and 255 - x - y goes no lower
    // than 33.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x)
            rgb += {static_cast<char>(x * 2), static_cast<char>(y * 2), static_cast<char>(255 - x - y)};
    const int rgbImage =
        pdf.addStream(imageDict(128, 96, "/DeviceRGB", 8, "/FlateDecode"), deflateBytes(rgb));
    std::string gray;
    // The last sample is (63 + 63) * 2 = 252, so the ramp does not wrap.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            gray += static_cast<char>((x + y) * 2);
    const int grayImage =
        pdf.addStream(imageDict(64, 64, "/DeviceGray", 8, "/FlateDecode"), deflateBytes(gray));
    std::string indexed;
    // Blocks of 10 by 10 pixels with indices 0..3: x = 25, y = 10 gives (2 + 1) % 4 = 3.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            indexed += static_cast<char>(((x / 10) + (y / 10)) % 4);
    // The 3 is the highest index, so the lookup string needs four RGB entries, 12 bytes.
    const int indexedImage = pdf.addStream(
        imageDict(40, 40, "[/Indexed /DeviceRGB 3 <FF000000A0000000FFFFD700>]", 8, ""), indexed);
    const int font = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // An image fills the unit square, so its cm matrix sets size and place: /Rgb covers 256 by 192
    // points from (72, 480), and 128 columns over 256 / 72 inches make 36 per inch. q and Q keep
    // each matrix from acting on the next image.
    pdf.addPage("BT /F1 18 Tf 72 720 Td (Vextrel example: raster images) Tj ET\n"
                "q 256 0 0 192 72 480 cm /Rgb Do Q\n"
                "q 128 0 0 128 360 520 cm /Gray Do Q\n"
                "q 80 0 0 80 72 360 cm /Idx Do Q\n"
                "0 0 1 RG 4 w 60 340 m 540 340 l S\n",
                "/Font << /F1 " + ref(font) + " >> /XObject << /Rgb " + ref(rgbImage) + " /Gray " +
                    ref(grayImage) + " /Idx " + ref(indexedImage) + " >>");

    // Page 2: a CMYK image, a 1-bit image and a JPEG.
    std::string cmyk;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            cmyk +=
                {static_cast<char>(x * 5), static_cast<char>(y * 5), 0, static_cast<char>(x == y ? 200 : 0)};
    const int cmykImage =
        pdf.addStream(imageDict(48, 48, "/DeviceCMYK", 8, "/FlateDecode"), deflateBytes(cmyk));
    std::string bilevel;
    // Four bytes hold a row of 32 one-bit samples. Rows 0 to 3 are 0F F0 0F F0, rows 4 to 7 the
    // inverse, and so on in bands of four.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 4; ++x)
            bilevel += static_cast<char>(((y / 4) + x) % 2 ? 0xF0 : 0x0F);
    const int bitImage = pdf.addStream(imageDict(32, 32, "/DeviceGray", 1, ""), bilevel);
    // The size in the dictionary has to match the encoded picture, so 160 and 120 appear in both
    // calls.
    const int jpegImage = pdf.addStream(imageDict(160, 120, "/DeviceRGB", 8, "/DCTDecode"), jpeg(160, 120));
    pdf.addPage("q 144 0 0 144 72 600 cm /Cmyk Do Q\n"
                "q 96 0 0 96 260 620 cm /Bits Do Q\n"
                "q 320 0 0 240 72 300 cm /Photo Do Q\n",
                "/XObject << /Cmyk " + ref(cmykImage) + " /Bits " + ref(bitImage) + " /Photo " +
                    ref(jpegImage) + " >>");

    // Page 3: an image drawn inside a form XObject, on a rotated page.
    const int form =
        pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /G " +
                          ref(grayImage) + " /R " + ref(rgbImage) + " >> >>",
                      "q 200 0 0 200 0 0 cm /R Do Q");
    // /Rotate turns the page for display; coordinates in the content stream stay unrotated.
    pdf.addPage("q 1 0 0 1 100 100 cm /Fm Do Q", "/XObject << /Fm " + ref(form) + " >>", "/Rotate 90");

    pdf.writeTo(argv[1]);
    return 0;
}
