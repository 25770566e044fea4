/*
 * Checks the CCITT fax decoder against bit strings written by hand and against streams that
 * libtiff encodes. Most tests build a parameter dictionary, pass it with the data through decode
 * to ccittFaxDecode, and compare packed rows in which 1 is black. The hand-written cases pin down
 * single codes, damage and row layout, while generated images cover long runs and many changes
 * between rows. The last test drives CCITTDecoder row by row to check how it treats the room it is
 * given.
 */
#include "filters/CCITTDecoder.h"

#include "FaxEncoding.h"

#include "filters/Filter.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXName.h"
#include "pdf/PDFXNumber.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

// Code words used by the hand-written fixtures.
const std::string EOL = "000000000001";
// The number after W or B is the length of a white or black run; H, P and the V words are the
// horizontal, pass and vertical modes of two-dimensional rows. Some words share their bits, such
// as B4 and VR1, so a word has its meaning only by its place in the row.
const std::string W0 = "00110101", W2 = "0111", W4 = "1011", W7 = "1111", W8 = "10011";
const std::string B2 = "11", B4 = "011";
const std::string H = "001", P = "0001", V0 = "1", VR1 = "011", VL1 = "010";

// '0'/'1' characters to bytes, most significant bit first, padded with zeros.
Bytes bits(const std::string &text)
{
    // EOL alone becomes 0x00 0x10: eight zeros, then 0001 and four padding zeros. A byte is added
    // only when a bit needs it, so empty text gives no bytes.
    Bytes out;
    int used = 0;
    for (char c : text) {
        if (used % 8 == 0)
            out.push_back(0);
        if (c == '1')
            out.back() |= static_cast<unsigned char>(0x80 >> (used % 8));
        ++used;
    }
    return out;
}

// Makes a new heap copy for each entry, so that no dictionary key points at a string literal. The
// tests hand the copy to the dictionary and do not free it themselves.
char *key(const char *text)
{
    char *copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

// Takes doubles so that tests can pass fractions and values outside the integer range.
std::unique_ptr<PDFXDictionary> faxParams(double k, double columns)
{
    auto params = std::make_unique<PDFXDictionary>();
    params->add(key("/K"), new PDFXNumber(k));
    params->add(key("/Columns"), new PDFXNumber(columns));
    return params;
}

bool decode(const PDFXDictionary *params, const Bytes &input, Bytes &out)
{
    DecodedBytes decoded;
    const bool ok = ccittFaxDecode(params, input.data(), input.size(), SIZE_MAX, decoded);
    // After a failure this is an empty range, so out loses its old contents and failing cases
    // expect no rows.
    out.assign(decoded.data.get(), decoded.data.get() + decoded.length);
    if (!ok) {
        EXPECT_EQ(decoded.data, nullptr);
        EXPECT_EQ(decoded.length, 0u);
    }
    return ok;
}

TEST(CCITTDecoderTest, HandWrittenRows)
{
    // One input as a string of bits, with the expected return value and all expected rows packed
    // one after the other.
    struct Case {
        const char *name;
        int k;
        int columns;
        std::string code;
        bool ok;
        Bytes rows;
    };
    // The two-dimensional cases mostly start from 0x3C, black from pixel 2 up to 6. In "vertical
    // offsets" VR1 moves the first change from 2 to 3 and VL1 the second from 6 to 5, leaving
    // pixels 3 and 4 black, 0x18. In "pass mode" P skips that black run, so the row is white. The
    // failing cases are damaged in their first row; when a whole row comes before the damage, the
    // call succeeds with the rows it has.
    const Case cases[] = {
        // White is 0, black is 1; bits past the last pixel take the last run's color.
        {"one-dimensional row", 0, 6, EOL + W2 + B4 + EOL + EOL, true, {0x3F}},
        {"bits past a white last run are white", 0, 6, EOL + W2 + B2 + W2 + EOL + EOL, true, {0x30}},
        {"a run ending inside the last of several bytes colors its rest",
         0,
         21,
         EOL + "1000" + "0000001000" + EOL + EOL, // white 3, black 18
         true,
         {0x1F, 0xFF, 0xFF}},
        // End-of-line codes are optional (PDF's /EndOfLine is false unless said).
        {"one-dimensional data without a leading end-of-line", 0, 6, W2 + B4 + EOL + EOL, true, {0x3F}},
        {"row ending early at an end-of-line fails", 0, 8, EOL + W2 + B4 + EOL, false, {}},
        {"run past the row end fails", 0, 6, EOL + W7 + B4 + EOL, false, {}},
        {"invalid run code fails", 0, 8, EOL + "0000000011111" + EOL, false, {}},
        {"fill bits before end-of-line codes",
         0,
         6,
         EOL + W2 + B4 + "0000" + EOL + "000" + EOL,
         true,
         {0x3F}},
        {"empty Group 3 data gives no rows", 0, 8, "", true, {}},
        {"rows repeating the row above",
         -1,
         8,
         H + W2 + B4 + V0 + V0 + V0 + V0 + V0 + V0 + V0 + EOL + EOL,
         true,
         {0x3C, 0x3C, 0x3C}},
        {"pass mode", -1, 8, H + W2 + B4 + V0 + P + V0 + EOL + EOL, true, {0x3C, 0x00}},
        {"vertical offsets", -1, 8, H + W2 + B4 + V0 + VR1 + VL1 + V0 + EOL + EOL, true, {0x3C, 0x18}},
        // The reference row ends in black, so b1 for the white right part is the row end.
        {"b1 at the row end", -1, 8, H + W4 + B4 + H + W2 + B2 + V0 + EOL + EOL, true, {0x0F, 0x30}},
        {"end-of-line inside a Group 4 row fails", -1, 8, H + W2 + B4 + EOL + EOL, false, {}},
        {"end-of-line in place of a horizontal run fails", -1, 8, H + EOL + EOL, false, {}},
        {"horizontal run past the row end fails", -1, 8, H + W8 + B2 + EOL + EOL, false, {}},
        {"data ending inside a row keeps the rows before", -1, 8, H + W2 + B4 + V0 + H + W2, true, {0x3C}},
        {"Group 4 data without end of block", -1, 8, H + W2 + B4 + V0, true, {0x3C}},
        {"empty Group 4 data", -1, 8, "", true, {}},
        // Tag 1: one-dimensional row, tag 0: two-dimensional row on the row before.
        {"mixed rows follow their tag bits",
         1,
         8,
         EOL + "1" + W2 + B4 + W2 + EOL + "0" + V0 + V0 + V0 + EOL + "1" + W8 + EOL + "0" + V0 + EOL + "1" +
             EOL,
         true,
         {0x3C, 0x3C, 0x00, 0x00}},
        {"mixed data with white run first after end-of-line",
         1,
         8,
         EOL + "1" + W0 + B4 + W4 + EOL + "1" + EOL,
         true,
         {0xF0}},
    };
    for (const Case &c : cases) {
        const auto params = faxParams(c.k, c.columns);
        Bytes out;
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the name
        // tells which one failed.
        EXPECT_EQ(decode(params.get(), bits(c.code), out), c.ok) << c.name;
        EXPECT_EQ(out, c.rows) << c.name;
    }
}

TEST(CCITTDecoderTest, RowLayoutOptions)
{
    const std::string B8 = "000101";
    // Each case has 8 columns and its own /K; numbers and flags hold just the entries it adds, so
    // an entry that is left out tests the decoder's default.
    struct Case {
        const char *name;
        int k;
        std::vector<std::pair<const char *, double>> numbers; // /Rows, /DamagedRowsBeforeError
        std::vector<std::pair<const char *, bool>> flags;     // /EndOfLine, /EncodedByteAlign, /EndOfBlock
        std::string code;
        bool ok;
        Bytes rows;
    };
    // The zeros in the byte-aligned cases fill up to the next byte: W2, B4 and W2 take 4 + 3 + 4 =
    // 11 bits and need 5 more, W8 takes 5 and needs 3. The two /Rows cases hold two rows of data
    // each: with /EndOfBlock false the count of 1 ends decoding, without that entry the second row
    // is decoded too. The two damage cases share the same data and differ only in the tolerance.
    const Case cases[] = {
        {"Group 3 rows without end-of-line codes",
         0,
         {},
         {},
         W2 + B4 + W2 + W8 + W0 + B8,
         true,
         {0x3C, 0x00, 0xFF}},
        {"mixed rows without end-of-line codes",
         1,
         {},
         {},
         "1" + W2 + B4 + W2 + "0" + V0 + V0 + V0,
         true,
         {0x3C, 0x3C}},
        {"end-of-line codes said and given",
         0,
         {},
         {{"/EndOfLine", true}},
         EOL + W2 + B4 + W2 + EOL + W8 + EOL + EOL,
         true,
         {0x3C, 0x00}},
        {"byte-aligned Group 3 rows",
         0,
         {},
         {{"/EncodedByteAlign", true}},
         W2 + B4 + W2 + "00000" + W8 + "000" + W0 + B8,
         true,
         {0x3C, 0x00, 0xFF}},
        {"byte-aligned Group 4 rows",
         -1,
         {},
         {{"/EncodedByteAlign", true}},
         H + W2 + B4 + V0 + "00000" + V0 + V0 + V0 + "00000" + EOL + EOL,
         true,
         {0x3C, 0x3C}},
        {"rows without end of block stop at /Rows",
         -1,
         {{"/Rows", 1}},
         {{"/EndOfBlock", false}},
         H + W2 + B4 + V0 + V0 + V0 + V0,
         true,
         {0x3C}},
        {"end of block overrides /Rows",
         -1,
         {{"/Rows", 1}},
         {},
         H + W2 + B4 + V0 + V0 + V0 + V0 + EOL + EOL,
         true,
         {0x3C, 0x3C}},
        // The second row runs past its end; with one damaged row allowed it is
        // kept up to the damage, white after it, and the third row follows.
        {"a damaged row tolerated",
         0,
         {{"/DamagedRowsBeforeError", 1}},
         {},
         EOL + W2 + B4 + W2 + EOL + W7 + B4 + EOL + W8 + EOL + EOL,
         true,
         {0x3C, 0x00, 0x00}},
        {"damage beyond the tolerance keeps the rows before it",
         0,
         {},
         {},
         EOL + W2 + B4 + W2 + EOL + W7 + B4 + EOL + W8 + EOL + EOL,
         true,
         {0x3C}},
    };
    for (const Case &c : cases) {
        // Built anew for each case, so entries from one case cannot reach the next.
        auto params = faxParams(c.k, 8);
        for (const auto &[name, value] : c.numbers)
            params->add(key(name), new PDFXNumber(value));
        for (const auto &[name, value] : c.flags) {
            auto *flag = new PDFXBoolean;
            flag->value = value ? 1 : 0;
            params->add(key(name), flag);
        }
        Bytes out;
        EXPECT_EQ(decode(params.get(), bits(c.code), out), c.ok) << c.name;
        EXPECT_EQ(out, c.rows) << c.name;
    }
}

TEST(CCITTDecoderTest, Parameters)
{
    // One all-white row of 1728 pixels: make-up 1728 plus terminating 0.
    const Bytes row1728 = bits(EOL + "010011011" + W0 + EOL + EOL);
    // A /Columns entry of the wrong type must act as if it were absent and give the default of
    // 1728.
    auto columnsAsName = std::make_unique<PDFXDictionary>();
    columnsAsName->add(key("/Columns"), new PDFXName());
    struct Case {
        const char *name;
        std::unique_ptr<PDFXDictionary> params;
        bool ok;
    };
    // The same row is decoded with each set of parameters, so success means that they came out as
    // K 0 and 1728 columns. Taking 0.7 as a positive K would expect tag bits, and rounding 1728.9
    // up would leave the row one pixel short. Converting 1e30 straight to an integer is undefined
    // in C++, so the range has to be checked on the double.
    Case cases[] = {
        {"no parameters: K 0, 1728 columns", nullptr, true},
        {"numbers are truncated", faxParams(0.7, 1728.9), true},
        {"columns that are not a number", std::move(columnsAsName), true},
        {"zero columns", faxParams(0, 0), false},
        {"negative columns", faxParams(0, -8), false},
        {"columns beyond the maximum", faxParams(0, CCITTDecoder::maxColumns + 1.0), false},
        {"columns beyond the integer range", faxParams(0, 1e30), false},
    };
    for (const Case &c : cases) {
        Bytes out;
        ASSERT_EQ(decode(c.params.get(), row1728, out), c.ok) << c.name;
        if (c.ok) {
            // 1728 white pixels pack into 1728 / 8 = 216 zero bytes.
            EXPECT_EQ(out, Bytes(216, 0)) << c.name;
        }
    }
}

// Bilevel test images: rows of columns pixels, 1 = black, most significant bit first.
struct Image {
    // Must be set before the first row is added, since it gives the size of each row.
    int columns = 0;
    std::vector<Bytes> rows;

    // Rounds up to whole bytes, so 333 columns take 42. The returned reference holds until the
    // next row is added, which may move the rows in memory.
    Bytes &addRow()
    {
        rows.emplace_back(static_cast<size_t>((columns + 7) / 8), 0);
        return rows.back();
    }
    // Blackens from up to but not including to. It sets bits without clearing others, and the
    // range must lie inside the row.
    static void setBlack(Bytes &row, int from, int to)
    {
        for (int x = from; x < to; ++x)
            row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
    // Alternating white and black runs starting with white; the rest stays white.
    void addRuns(std::initializer_list<int> runs)
    {
        // The runs together must not exceed columns. A first run of 0 makes the row start in
        // black.
        Bytes &row = addRow();
        int x = 0;
        bool black = false;
        for (int run : runs) {
            if (black)
                setBlack(row, x, x + run);
            x += run;
            black = !black;
        }
    }
    // A copy of the previous row moved right by shift pixels.
    void addShifted(int shift)
    {
        // A copy, not a reference, because addRow may reallocate rows and leave a reference
        // dangling. There must already be a row to shift.
        const Bytes previous = rows.back();
        Bytes &row = addRow();
        for (int x = 0; x < columns; ++x) {
            // Pixels that would come from outside the row stay white. A negative shift moves the
            // row left.
            const int from = x - shift;
            if (from >= 0 && from < columns && (previous[from / 8] & (0x80 >> (from % 8))))
                setBlack(row, x, x + 1);
        }
    }
};

// Builds rows that reach the different kinds of codes: set run lengths on wide images, then noise,
// blocks and shifted copies at any width. The fixed seed gives the same image on each run.
Image sampleImage(int columns)
{
    Image image;
    image.columns = columns;
    std::mt19937 random(11);
    // 2623 is 2560 + 63, the longest run made of one make-up and one terminating code. Two of them
    // fit in 5300 columns but not in 333, so the narrow image skips these rows.
    if (columns > 2 * 2623) {
        // Every terminating and make-up code of both colors, and runs longer
        // than the longest make-up code.
        for (int j = 0; j < 64; ++j)
            image.addRuns({64 * (j % 41) + j, 64 * ((j * 7) % 41) + (63 - j)});
        image.addRuns({columns});
        image.addRuns({0, columns});
        // The reference row ends in black, the row below is white at its right.
        image.addRuns({columns - 300, 300});
        image.addRuns({10, 10});
    }
    for (int i = 0; i < 12; ++i) {
        // Pixel noise gives very short runs. Its reference is no longer used once the next addRow
        // is called.
        Bytes &noise = image.addRow();
        for (int x = 0; x < columns; ++x)
            if (random() % 2)
                Image::setBlack(noise, x, x + 1);
        Bytes &blocks = image.addRow();
        for (int x = static_cast<int>(random() % 5); x < columns;) {
            const int run = 1 + static_cast<int>(random() % 200);
            // Color is drawn for each block on its own, so neighbors of one color merge into runs
            // longer than 200.
            if (random() % 2)
                Image::setBlack(blocks, x, std::min(columns, x + run));
            x += run;
        }
        // Shifts from -3 to 3 are the reach of the vertical mode codes, and the unshifted copy
        // gives a row with no change from the one above.
        image.addShifted(static_cast<int>(random() % 7) - 3);
        image.addShifted(0);
        image.addShifted(static_cast<int>(random() % 7) - 3);
    }
    return image;
}

struct Encoding {
    const char *name;
    uint16_t compression;
    uint32_t group3Options;
    int faxMode;
    // Goes into the decoder's /K: 0 for one-dimensional rows, positive for mixed rows, negative
    // for Group 4.
    int k;
};

// Writes the image with libtiff and reads back the raw strip and libtiff's own decoding.
void encodeWithLibtiff(const std::string &path, const Image &image, const Encoding &encoding, Bytes &raw,
                       std::vector<Bytes> &decoded)
{
    // Results go out through references because ASSERT macros need a function that returns void. A
    // failed one leaves just this helper, not the calling test.
    TIFF *out = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, image.columns);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<int>(image.rows.size()));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    // Makes 0 white and 1 black, as in Image, so rows can be written and compared without
    // inverting them.
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    // Puts the whole image into strip 0, so a single raw read returns the complete encoded stream.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, static_cast<int>(image.rows.size()));
    TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(out, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(out, TIFFTAG_YRESOLUTION, 196.0f);
    // Comes before the fax options because libtiff knows those tags only once the codec has been
    // chosen.
    TIFFSetField(out, TIFFTAG_COMPRESSION, encoding.compression);
    if (encoding.compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(out, TIFFTAG_GROUP3OPTIONS, encoding.group3Options);
    TIFFSetField(out, TIFFTAG_FAXMODE, encoding.faxMode);
    for (size_t y = 0; y < image.rows.size(); ++y)
        ASSERT_EQ(TIFFWriteScanline(out, const_cast<unsigned char *>(image.rows[y].data()),
                                    static_cast<uint32_t>(y)),
                  1);
    // Closing writes out the directory, without which the file could not be opened again for
    // reading.
    TIFFClose(out);

    TIFF *in = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    raw.resize(static_cast<size_t>(TIFFRawStripSize(in, 0)));
    ASSERT_EQ(TIFFReadRawStrip(in, 0, raw.data(), static_cast<tmsize_t>(raw.size())),
              static_cast<tmsize_t>(raw.size()));
    decoded.assign(image.rows.size(), Bytes(image.rows[0].size()));
    for (size_t y = 0; y < image.rows.size(); ++y)
        ASSERT_EQ(TIFFReadScanline(in, decoded[y].data(), static_cast<uint32_t>(y)), 1);
    TIFFClose(in);
}

// Compares the pixels of each row; the bits after the last pixel are not compared.
void expectRows(const Bytes &out, const std::vector<Bytes> &rows, int columns, const std::string &name)
{
    const size_t rowBytes = static_cast<size_t>((columns + 7) / 8);
    ASSERT_EQ(out.size(), rows.size() * rowBytes) << name;
    // Keeps the bits that are pixels: for 333 columns, 333 % 8 = 5 and the mask is 0xF8; for a
    // multiple of 8 it is 0xFF. The decoder gives the spare bits the last run's color while the
    // images leave them zero, so comparing them would fail on correct rows.
    const unsigned char lastMask = static_cast<unsigned char>(0xFF00 >> (columns % 8 == 0 ? 8 : columns % 8));
    for (size_t y = 0; y < rows.size(); ++y) {
        Bytes ours(out.begin() + static_cast<ptrdiff_t>(y * rowBytes),
                   out.begin() + static_cast<ptrdiff_t>((y + 1) * rowBytes));
        Bytes theirs = rows[y];
        ours.back() &= lastMask;
        theirs.back() &= lastMask;
        ASSERT_EQ(ours, theirs) << name << ", row " << y;
    }
}

TEST(CCITTDecoderTest, MatchesLibtiff)
{
    const Encoding encodings[] = {
        {"Group 3 1-D", COMPRESSION_CCITTFAX3, 0, FAXMODE_NORTC, 0},
        {"Group 3 1-D with return to control", COMPRESSION_CCITTFAX3, 0, FAXMODE_CLASSIC, 0},
        {"Group 3 1-D with fill bits", COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS, FAXMODE_NORTC, 0},
        {"Group 3 2-D", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, FAXMODE_NORTC, 1},
        {"Group 3 2-D with fill bits and return to control", COMPRESSION_CCITTFAX3,
         GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS, FAXMODE_CLASSIC, 4},
        {"Group 4", COMPRESSION_CCITTFAX4, 0, FAXMODE_CLASSIC, -1},
    };
    TempDir dir;
    // The wide image brings the full range of run lengths. Neither width is a multiple of 8, so
    // both end rows inside a byte.
    for (int columns : {5300, 333}) {
        const Image image = sampleImage(columns);
        for (const Encoding &encoding : encodings) {
            const std::string name = std::string(encoding.name) + ", " + std::to_string(columns) + " columns";
            Bytes raw;
            std::vector<Bytes> reference;
            encodeWithLibtiff(dir.file("fax.tif"), image, encoding, raw, reference);
            // Shows that libtiff's stream really holds the image before our decoder is judged by
            // it. It also ends the test if the helper gave up before decoding, as reference is
            // then empty.
            ASSERT_EQ(reference, image.rows) << name;
            const auto params = faxParams(encoding.k, columns);
            Bytes out;
            ASSERT_TRUE(decode(params.get(), raw, out)) << name;
            expectRows(out, reference, columns, name);
        }
    }
}

TEST(CCITTDecoderTest, ModifiedHuffmanRowsFromLibtiff)
{
    // libtiff's CCITT RLE: one-dimensional rows, no end-of-line codes, each
    // row starting on a byte boundary (/K 0 /EncodedByteAlign true).
    const Image image = sampleImage(333);
    const Bytes raw = faxEncode(image.rows, image.columns, COMPRESSION_CCITTRLE);
    ASSERT_FALSE(raw.empty());
    auto params = faxParams(0, image.columns);
    auto *align = new PDFXBoolean;
    align->value = 1;
    params->add(key("/EncodedByteAlign"), align);
    Bytes out;
    ASSERT_TRUE(decode(params.get(), raw, out));
    expectRows(out, image.rows, image.columns, "modified Huffman");
}

TEST(CCITTDecoderTest, DecodeRowStaysInsideTheRoomItIsGiven)
{
    const Bytes data = bits(H + W2 + B4 + V0 + V0 + V0 + V0 + EOL + EOL);
    CCITTDecoder decoder;
    decoder.setup(8, -1, data.data(), static_cast<int32_t>(data.size()));
    // The starting values differ from the expected rows, so a write past the one byte of room
    // would show in row[1].
    unsigned char row[2] = {0xAA, 0x55};
    int32_t rowEnd = -1;
    // A call without room must not use up input: the next call still returns the first row.
    EXPECT_FALSE(decoder.decodeRow(row, rowEnd, 0));
    ASSERT_TRUE(decoder.decodeRow(row, rowEnd, 1));
    EXPECT_EQ(rowEnd, 8);
    EXPECT_EQ(row[0], 0x3C);
    EXPECT_EQ(row[1], 0x55);
    // The second row repeats the one above through three V0 codes, although it is written to
    // another place.
    ASSERT_TRUE(decoder.decodeRow(row + 1, rowEnd, 1));
    EXPECT_EQ(rowEnd, 8);
    EXPECT_EQ(row[1], 0x3C);
    // At the end of the data the call still succeeds, and a rowEnd of 0 tells that no row was
    // produced.
    ASSERT_TRUE(decoder.decodeRow(row, rowEnd, 2));
    EXPECT_EQ(rowEnd, 0);
}

} // namespace
