/*
 * Exercises the choice between keeping an image's stored bytes in a file of their own and leaving
 * it to the caller. Most tests fill a NativeImage, ask chooseNative for the kind, pass that kind
 * to writeNative and read the result back with libtiff or as raw bytes; JBIG2 data is also checked
 * through standaloneJbig2 and jbig2dec. The fax tests share one bitmap, coded by libtiff in
 * codedFax, whose uncoded rows serve as the reference. Tests that write files do so in a TempDir
 * of their own, so they do not depend on each other's order.
 */
#include "app/writers/NativeWriter.h"

#include "app/writers/Jbig2File.h"
#include "app/writers/JpegWriter.h"
#include "filters/Filter.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXNumber.h"
#include "support/TempDir.h"
#include "support/WriterFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <jbig2.h>
#include <tiffio.h>

namespace
{

// Makes real JPEG data with our own writer. It checks with EXPECT_TRUE because gtest's ASSERT
// macros return without a value and cannot be used in a function that returns one.
std::vector<uint8_t> jpegBytes(const TempDir &dir)
{
    // The 24 x 16 size and the 24 bits must agree with the width, height and three components that
    // jpegImage declares.
    auto image = patternBitmap(24, 16, 24);
    const std::string path = dir.file("source.jpg");
    std::FILE *file = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(writeJpeg(*image, 85, file));
    std::fclose(file);
    return readBytes(path);
}

// An image that chooseNative accepts as it stands. The refusal cases below start from it and
// change it, so a refusal comes from the change and not from the base image.
NativeImage jpegImage(const TempDir &dir)
{
    NativeImage image;
    image.data = jpegBytes(dir);
    image.filters = {"/DCTDecode"};
    image.width = 24;
    image.height = 16;
    image.components = 3;
    return image;
}

TEST(NativeWriterTest, JpegDataIsWrittenUnchanged)
{
    TempDir dir;
    const NativeImage image = jpegImage(dir);
    // An assertion rather than an expectation, since the rest of the test means nothing if another
    // kind is chosen.
    ASSERT_EQ(chooseNative(image), NativeKind::Jpeg);
    EXPECT_TRUE(mayKeepStoredBytes(image));
    EXPECT_EQ(nativeExtension(NativeKind::Jpeg), ".jpg");
    ASSERT_TRUE(writeNative(image, NativeKind::Jpeg, dir.file("out.jpg")));
    EXPECT_EQ(readBytes(dir.file("out.jpg")), image.data);
}

// Whatever the stored bytes cannot show as they are goes to the caller.
// Only where the bytes themselves decide are they needed to tell.
TEST(NativeWriterTest, ImagesWithoutALosslessFormAreLeftToTheCaller)
{
    TempDir dir;
    struct Case {
        const char *name;
        void (*change)(NativeImage &);
        // The expected mayKeepStoredBytes. It is true where the description alone would allow a
        // native file and only a look at the data rules it out.
        bool bytesDecide;
    } cases[] = {
        {"mask", [](NativeImage &i) { i.hasMask = true; }, false},
        {"decode", [](NativeImage &i) { i.defaultDecode = false; }, false},
        {"cmyk without samples", [](NativeImage &i) { i.components = 4; }, false},
        {"indexed", [](NativeImage &i) { i.indexed = true; }, false},
        {"two filters",
         [](NativeImage &i) {
             i.filters = {"/FlateDecode", "/DCTDecode"};
         },
         false},
        {"not a jpeg", [](NativeImage &i) { i.data[0] = 0; }, true},
        {"flate", [](NativeImage &i) { i.filters = {"/FlateDecode"}; }, false},
        {"unfiltered rgb", [](NativeImage &i) { i.filters.clear(); }, false},
        {"unfiltered cmyk cut short",
         [](NativeImage &i) {
             // The JPEG bytes stay in place as if they were raw samples. At one byte a sample, 24
             // * 16 * 4 = 1536 bytes would be needed, and the case relies on the JPEG being
             // shorter.
             i.filters.clear();
             i.components = 4;
         },
         true},
        {"jbig2 without page information",
         [](NativeImage &i) { i.filters = {"/JBIG2Decode"}, i.bitsPerComponent = 1; }, true},
        {"byte-aligned group 4",
         [](NativeImage &i) {
             // Apart from the byte alignment this matches the accepted group 4 case further down:
             // k is -1 and the columns equal the width. That leaves encodedByteAlign as the reason
             // for the refusal.
             i.filters = {"/CCITTFaxDecode"};
             i.bitsPerComponent = 1;
             i.ccitt.k = -1;
             i.ccitt.columns = i.width;
             i.ccitt.encodedByteAlign = true;
         },
         false},
        {"group 3 without end-of-line codes",
         [](NativeImage &i) {
             // Only the columns are set, so endOfLine and encodedByteAlign keep their defaults.
             // The accepted group 3 cases below set endOfLine, and the modified Huffman case sets
             // encodedByteAlign.
             i.filters = {"/CCITTFaxDecode"};
             i.bitsPerComponent = 1;
             i.ccitt.columns = i.width;
         },
         false},
    };
    for (const Case &c : cases) {
        // A fresh image for each case keeps one change from leaking into the next.
        NativeImage image = jpegImage(dir);
        c.change(image);
        EXPECT_EQ(chooseNative(image), NativeKind::None) << c.name;
        EXPECT_EQ(mayKeepStoredBytes(image), c.bytesDecide) << c.name;
        // Asks for a JPEG although chooseNative said None: writeNative must refuse by itself and
        // not rely on the caller having asked first.
        EXPECT_FALSE(writeNative(image, NativeKind::Jpeg, dir.file("x"))) << c.name;
    }
    // One check after the loop covers all the cases, because they share the name and nothing here
    // removes the file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
}

struct Fax {
    std::vector<uint8_t> coded; // the strip as libtiff codes it
    std::vector<uint8_t> rows;  // the bits it codes, 1 for black
};

// The width is deliberately no multiple of 8: (61 + 7) / 8 = 8 bytes hold 64 bits, so the last
// byte of a row has 5 pixels and 3 padding bits. The mask 0xf8 used below keeps just those 5.
constexpr uint32_t faxWidth = 61;
constexpr uint32_t faxHeight = 17;
constexpr size_t faxRowBytes = (faxWidth + 7) / 8;

// Black shapes on white coded by libtiff in one strip.
Fax codedFax(const std::string &path, uint16_t compression, uint32_t t4Options)
{
    Fax fax;
    // Starting from zero makes the page white and leaves the padding bits 0, which lets whole
    // bytes be compared later.
    fax.rows.assign(faxRowBytes * faxHeight, 0);
    // Bars 5 pixels wide move every 3 rows, and a diagonal makes neighbouring rows differ. In row
    // 0, x = 0 to 4 and 15 to 19 are black; in row 3, x = 10 to 14 are, with x = 10 stored as 0x80
    // >> 2 = 0x20 in byte 1.
    for (uint32_t y = 0; y < faxHeight; ++y)
        for (uint32_t x = 0; x < faxWidth; ++x)
            if ((x / 5 + y / 3) % 3 == 0 || x == y)
                fax.rows[y * faxRowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    TIFF *tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, faxWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, faxHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    // With this photometric a 1 bit means black, the same as in fax.rows, so the rows go in
    // without inversion.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // Must come before the group 3 options: libtiff knows that tag only once the group 3 codec has
    // been selected.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, t4Options);
    // Puts all rows into strip 0, so the single raw read below fetches the complete coded image.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, faxHeight);
    for (uint32_t y = 0; y < faxHeight; ++y)
        TIFFWriteScanline(tif, &fax.rows[y * faxRowBytes], y, 0);
    // Closing writes out the strip and the directory; the file cannot be reopened for reading
    // before that.
    TIFFClose(tif);
    tif = TIFFOpen(path.c_str(), "r");
    fax.coded.resize(static_cast<size_t>(TIFFRawStripSize(tif, 0)));
    // The raw read skips decoding. These are the bytes a PDF stream would hold, and the buffer was
    // sized from the coded length, not from the size of the rows.
    TIFFReadRawStrip(tif, 0, fax.coded.data(), static_cast<tmsize_t>(fax.coded.size()));
    TIFFClose(tif);
    return fax;
}

// The rows of a 1-bit TIFF file, 1 for black, and whether it said so.
std::vector<uint8_t> blackBits(const std::string &path, uint16_t &photometric)
{
    // Returns no rows and leaves photometric untouched if the file does not open.
    TIFF *tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr)
        return {};
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // Sized from the fax constants and not from the file's tags, so this helper suits only 61 x 17
    // images; TIFFReadScanline does not check the buffer's length.
    std::vector<uint8_t> rows(faxRowBytes * faxHeight);
    for (uint32_t y = 0; y < faxHeight; ++y)
        TIFFReadScanline(tif, &rows[y * faxRowBytes], y, 0);
    TIFFClose(tif);
    // Brings both readings to 1 for black. The padding bits are flipped along with the pixels.
    if (photometric == PHOTOMETRIC_MINISBLACK)
        for (uint8_t &b : rows)
            b = static_cast<uint8_t>(~b);
    return rows;
}

// Copies a literal into a new[] array with room for the final zero, as params.add is given a
// writable char pointer. The tests do not free the copy themselves.
char *key(const char *text)
{
    char *copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

// CCITT data goes into a TIFF file as it is; libtiff decodes it to the rows
// our own decoder gives (whose 0 is black), and /BlackIs1 flips the reading.
TEST(NativeWriterTest, CcittDataInTiffDecodesToOurDecodersBits)
{
    TempDir dir;
    struct Case {
        const char *name;
        // The compression and t4Options tell libtiff how to code the sample; k, endOfLine and
        // byteAlign describe the same coding in PDF terms. Both halves of a row must agree: k is
        // negative for group 4, zero for one-dimensional and positive for mixed coding.
        uint16_t compression;
        uint32_t t4Options;
        int k;
        bool endOfLine;
        bool byteAlign;
    } cases[] = {{"group 4", COMPRESSION_CCITTFAX4, 0, -1, false, false},
                 {"group 3 two-dimensional", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, 4, true, false},
                 {"group 3 one-dimensional", COMPRESSION_CCITTFAX3, 0, 0, true, false},
                 {"group 3 with fill bits", COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS, 0, true, true},
                 {"modified Huffman, rows on bytes", COMPRESSION_CCITTRLE, 0, 0, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Fax fax = codedFax(dir.file("source.tif"), c.compression, c.t4Options);
        NativeImage image;
        image.data = fax.coded;
        image.filters = {"/CCITTFaxDecode"};
        image.width = faxWidth;
        image.height = faxHeight;
        image.components = 1;
        image.bitsPerComponent = 1;
        image.ccitt.k = c.k;
        image.ccitt.columns = faxWidth;
        image.ccitt.endOfLine = c.endOfLine;
        image.ccitt.encodedByteAlign = c.byteAlign;
        ASSERT_EQ(chooseNative(image), NativeKind::CcittTiff);
        EXPECT_TRUE(mayKeepStoredBytes(image));
        ASSERT_TRUE(writeNative(image, NativeKind::CcittTiff, dir.file("out.tif")));
        uint16_t photometric = 0;
        const std::vector<uint8_t> black = blackBits(dir.file("out.tif"), photometric);
        EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
        // Compares whole bytes, padding included, which works because codedFax leaves the padding
        // at 0.
        EXPECT_EQ(black, fax.rows);

        // The same parameters again, now as the dictionary our own decoder reads, so that both
        // decoders work from one description.
        PDFXDictionary params;
        params.add(key("/K"), new PDFXNumber(c.k));
        params.add(key("/Columns"), new PDFXNumber(faxWidth));
        for (const auto &[name, set] :
             {std::pair{"/EndOfLine", c.endOfLine}, std::pair{"/EncodedByteAlign", c.byteAlign}}) {
            auto *flag = new PDFXBoolean();
            flag->value = set ? 1 : 0;
            params.add(key(name), flag);
        }

        DecodedBytes decoded;
        // Byte-aligned rows are checked against libtiff's reading only.
        if (!c.byteAlign) {
            ASSERT_TRUE(ccittFaxDecode(&params, fax.coded.data(), fax.coded.size(), SIZE_MAX, decoded));
            // Has to hold before the loop, which indexes both buffers by the same i.
            ASSERT_EQ(decoded.length, black.size());
            // The decoder's rows have 1 for black; padding bits aside they
            // are the file's.
            for (size_t i = 0; i < black.size(); ++i) {
                // Bytes 7, 15, 23 and so on end a row. Only there are the decoder's low 3 bits
                // masked off; black already has zeros in them.
                const bool last = i % faxRowBytes == faxRowBytes - 1;
                ASSERT_EQ(decoded.data[i] & (last ? 0xf8 : 0xff), black[i]) << i;
            }
        }

        // The coded bytes stay the same, so only the photometric tag may change between the two
        // files.
        image.ccitt.blackIs1 = true;
        ASSERT_TRUE(writeNative(image, NativeKind::CcittTiff, dir.file("inverted.tif")));
        std::vector<uint8_t> inverted = blackBits(dir.file("inverted.tif"), photometric);
        EXPECT_EQ(photometric, PHOTOMETRIC_MINISBLACK);
        // blackBits inverted the rows because of the new tag; inverting them again gives back the
        // bits as stored, which must still be the original ones.
        for (size_t i = 0; i < inverted.size(); ++i)
            EXPECT_EQ(static_cast<uint8_t>(~inverted[i]), fax.rows[i]) << i;
    }
}

// A JBIG2 stream and its globals become one file: header, globals, page, and
// the end-of-page and end-of-file segments numbered after the others.
TEST(NativeWriterTest, Jbig2SegmentsBecomeAStandaloneFile)
{
    // Segment 0: a symbol dictionary of three data bytes, on no page.
    const std::vector<uint8_t> globals = {0, 0, 0, 0, 0x00, 0x00, 0x00, 0, 0, 0, 3, 0xaa, 0xbb, 0xcc};
    // Segment 1: page information (19 bytes) on page 1; segment 2 refers to segment 0.
    std::vector<uint8_t> page = {0, 0, 0, 1, 48, 0x00, 0x01, 0, 0, 0, 19};
    // Supplies the 19 data bytes that the segment's length announces. Their content is irrelevant
    // here, as the segments are expected to be copied and not interpreted.
    page.insert(page.end(), 19, 0);
    const std::vector<uint8_t> region = {0, 0, 0, 2, 38, 0x20, 0x00, 0x01, 0, 0, 0, 2, 0x11, 0x22};
    page.insert(page.end(), region.begin(), region.end());

    const std::vector<uint8_t> file = standaloneJbig2(globals, page);
    std::vector<uint8_t> want = {0x97, 0x4a, 0x42, 0x32, 0x0d, 0x0a, 0x1a, 0x0a, 0x01, 0, 0, 0, 1};
    want.insert(want.end(), globals.begin(), globals.end());
    want.insert(want.end(), page.begin(), page.end());
    // The highest number among the given segments is 2, so the two added ones must be 3 and 4.
    const std::vector<uint8_t> ends = {0, 0, 0, 3, 49, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 51, 0, 0, 0, 0, 0, 0};
    want.insert(want.end(), ends.begin(), ends.end());
    EXPECT_EQ(file, want);

    NativeImage image;
    image.data = page;
    image.jbig2Globals = globals;
    image.filters = {"/JBIG2Decode"};
    image.width = 8;
    image.height = 8;
    image.components = 1;
    image.bitsPerComponent = 1;
    EXPECT_EQ(chooseNative(image), NativeKind::Jbig2);
    EXPECT_TRUE(mayKeepStoredBytes(image));
    // A cut segment, or a page without its page information, cannot be
    // made into a file.
    EXPECT_TRUE(standaloneJbig2(globals, std::vector<uint8_t>(page.begin(), page.end() - 1)).empty());
    // The region is a complete segment, so only the absence of page information can stand in the
    // way here.
    EXPECT_TRUE(standaloneJbig2(globals, region).empty());
    // Using the page as its own globals repeats segments 1 and 2 and puts page information among
    // the globals; this too must give an empty result.
    EXPECT_TRUE(standaloneJbig2(page, page).empty());
}

// Drops jbig2dec's messages; the test judges by return values and pixels instead.
void quietJbig2(void *, const char *, Jbig2Severity, uint32_t) {}

// Appends the most significant byte first, as JBIG2 stores numbers: 61 becomes 0, 0, 0, 61. The
// shift is signed so that the loop can end once it falls below 0.
void putU32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// A page as a PDF file holds it: page information, then an immediate
// generic region coded with MMR (the Group 4 rows libtiff made). jbig2dec
// reads the standalone file to the same rows.
TEST(NativeWriterTest, Jbig2FileDecodesWithJbig2dec)
{
    TempDir dir;
    const Fax fax = codedFax(dir.file("source.tif"), COMPRESSION_CCITTFAX4, 0);
    std::vector<uint8_t> page = {0, 0, 0, 0, 48, 0, 1};
    // The length of the data that follows: four 4-byte numbers and 3 single bytes, 16 + 3 = 19.
    putU32(page, 19);
    putU32(page, faxWidth);
    putU32(page, faxHeight);
    putU32(page, 0);
    putU32(page, 0);
    page.insert(page.end(), {0, 0, 0}); // flags, no striping
    const std::vector<uint8_t> head = {0, 0, 0, 1, 39, 0, 1};
    page.insert(page.end(), head.begin(), head.end());
    // The length must match what is appended next: four 4-byte numbers and the operator make 17,
    // the coding flag adds 1, and the coded rows follow. A wrong sum would misplace the next
    // segment.
    putU32(page, static_cast<uint32_t>(17 + 1 + fax.coded.size()));
    putU32(page, faxWidth);
    putU32(page, faxHeight);
    putU32(page, 0);
    putU32(page, 0);
    page.push_back(0); // combination operator OR
    page.push_back(1); // MMR coding
    page.insert(page.end(), fax.coded.begin(), fax.coded.end());

    const std::vector<uint8_t> file = standaloneJbig2({}, page);
    ASSERT_FALSE(file.empty());
    Jbig2Ctx *ctx = jbig2_ctx_new(nullptr, static_cast<Jbig2Options>(0), nullptr, quietJbig2, nullptr);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(jbig2_data_in(ctx, file.data(), file.size()), 0);
    // jbig2dec hands out only a finished page, so this also depends on the end-of-page segment
    // that standaloneJbig2 appends.
    Jbig2Image *image = jbig2_page_out(ctx);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, faxWidth);
    EXPECT_EQ(image->height, faxHeight);
    // The stride is jbig2dec's own row length and may exceed 8, so the two buffers are indexed
    // separately. The mask again ignores the 3 padding bits.
    for (uint32_t y = 0; y < faxHeight && image->stride >= faxRowBytes; ++y)
        for (size_t i = 0; i < faxRowBytes; ++i)
            EXPECT_EQ(image->data[y * image->stride + i] & (i == faxRowBytes - 1 ? 0xf8 : 0xff),
                      fax.rows[y * faxRowBytes + i])
                << y << " " << i;
    // The page belongs to the context and must be released before the context is freed.
    jbig2_release_page(ctx, image);
    jbig2_ctx_free(ctx);
}

// A /FlateDecode filter was refused above for three components; with four components and the
// decoded samples at hand, the image can become a TIFF.
TEST(NativeWriterTest, CmykSamplesBecomeACmykTiff)
{
    TempDir dir;
    NativeImage image;
    image.width = 13;
    image.height = 5;
    image.components = 4;
    image.filters = {"/FlateDecode"};
    // 260 samples that wrap at 256, for example 37 * 7 = 259 is stored as 3. Each row starts at a
    // different value, so exchanged rows would be noticed.
    for (int i = 0; i < 13 * 5 * 4; ++i)
        image.cmykSamples.push_back(static_cast<uint8_t>(i * 7));
    image.iccProfile = fakeIccProfile("CMYK");
    ASSERT_EQ(chooseNative(image), NativeKind::CmykTiff);
    ASSERT_TRUE(writeNative(image, NativeKind::CmykTiff, dir.file("c.tif")));
    TIFF *tif = TIFFOpen(dir.file("c.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t photometric = 0, samples = 0;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    EXPECT_EQ(photometric, PHOTOMETRIC_SEPARATED);
    EXPECT_EQ(samples, 4);
    uint32_t iccSize = 0;
    void *icc = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &icc));
    // libtiff keeps ownership of the profile memory, so it is copied and compared while the file
    // is still open.
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t *>(icc), static_cast<uint8_t *>(icc) + iccSize),
              image.iccProfile);
    std::vector<uint8_t> all, row(13 * 4);
    for (uint32_t y = 0; y < 5; ++y) {
        ASSERT_EQ(TIFFReadScanline(tif, row.data(), y, 0), 1);
        all.insert(all.end(), row.begin(), row.end());
    }
    TIFFClose(tif);
    EXPECT_EQ(all, image.cmykSamples);

    // The same samples read as they are decoded make the same file; a
    // source that ends before the last row leaves no file.
    NativeImage streamed;
    streamed.width = image.width;
    streamed.height = image.height;
    streamed.components = 4;
    streamed.filters = image.filters;
    streamed.iccProfile = image.iccProfile;
    // Replaces cmykSamples, which stays empty in this image. The check of chooseNative comes
    // before the write, so choosing must not use up bytes of the source.
    streamed.cmykSource = std::make_unique<MemorySource>(image.cmykSamples);
    ASSERT_EQ(chooseNative(streamed), NativeKind::CmykTiff);
    ASSERT_TRUE(writeNative(streamed, NativeKind::CmykTiff, dir.file("streamed.tif")));
    EXPECT_EQ(readBytes(dir.file("streamed.tif")), readBytes(dir.file("c.tif")));
    // A new source, since the first has been read by now. It holds 259 of the 260 bytes, so the
    // fifth row gets 51 of its 52 and the failure comes only after four good rows.
    streamed.cmykSource = std::make_unique<MemorySource>(
        std::vector<unsigned char>(image.cmykSamples.begin(), image.cmykSamples.end() - 1));
    EXPECT_FALSE(writeNative(streamed, NativeKind::CmykTiff, dir.file("short.tif")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("short.tif")));
}

} // namespace
