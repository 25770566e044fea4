#include "filters/LZWDecoder.h"

#include "filters/Filter.h"
#include "pdf/PDFXDictionary.h"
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

// Packs codes most significant bit first, each with its own width.
class CodeWriter
{
  public:
    CodeWriter &put(unsigned code, int width)
    {
        for (int bit = width - 1; bit >= 0; --bit) {
            if (used % 8 == 0)
                bytes.push_back(0);
            if ((code >> bit) & 1)
                bytes.back() |= static_cast<unsigned char>(0x80 >> (used % 8));
            ++used;
        }
        return *this;
    }
    CodeWriter &put9(std::initializer_list<unsigned> codes)
    {
        for (unsigned code : codes)
            put(code, 9);
        return *this;
    }

    Bytes bytes;
    int used = 0;
};

Bytes bytesOf(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

bool decode(const Bytes &input, Bytes &out)
{
    DecodedBytes decoded;
    const bool ok = lzwDecode(nullptr, input.data(), input.size(), SIZE_MAX, decoded);
    out.assign(decoded.data.get(), decoded.data.get() + (ok ? decoded.length : 0));
    return ok;
}

TEST(LZWDecoderTest, CodeReferringToTheEntryBeingDefined)
{
    // A, B, AB and then code 260 while 260 is the entry being defined: ABA.
    const Bytes input = CodeWriter().put9({256, 65, 66, 258, 260, 257}).bytes;
    Bytes out;
    ASSERT_TRUE(decode(input, out));
    EXPECT_EQ(out, bytesOf("ABABABA"));
}

TEST(LZWDecoderTest, SmallStreams)
{
    struct Case {
        const char *name;
        std::vector<unsigned> codes; // 9 bits each
        Bytes expected;
    };
    const Case cases[] = {
        {"end code right after clear", {256, 257}, {}},
        {"empty input", {}, {}},
        {"zero bytes, also first of a longer string", {256, 0, 0, 258, 257}, {0, 0, 0, 0}},
        {"no leading clear code", {65, 66, 258, 260, 257}, bytesOf("ABABABA")},
        {"input ends without end code", {256, 65, 66, 258}, bytesOf("ABAB")},
        {"code above the next free code ends the data", {256, 65, 66, 300, 65, 257}, bytesOf("AB")},
        {"multi-byte code right after a clear", {256, 65, 66, 256, 258, 65, 257}, bytesOf("AB")},
        {"repeated clear codes", {256, 256, 65, 256, 66, 257}, bytesOf("AB")},
    };
    for (const Case &c : cases) {
        CodeWriter writer;
        for (unsigned code : c.codes)
            writer.put(code, 9);
        Bytes out;
        EXPECT_TRUE(decode(writer.bytes, out)) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(LZWDecoderTest, CodeWidthStepsAndFullTable)
{
    // After a clear code the first code defines nothing and code number j
    // defines entry 256 + j, so with early change the width grows after codes
    // 254, 766 and 1790 (entries 510, 1022, 2046), with /EarlyChange 0 one
    // code later; the table is full after code 3839. The codes past that
    // point must still decode, without new entries.
    for (const int early : {1, 0}) {
        const int count = 4000;
        const int late = 1 - early;
        CodeWriter writer;
        writer.put(256, 9);
        Bytes expected;
        for (int j = 1; j <= count; ++j) {
            const int width = j <= 254 + late ? 9 : j <= 766 + late ? 10 : j <= 1790 + late ? 11 : 12;
            writer.put(static_cast<unsigned>(j % 256), width);
            expected.push_back(static_cast<unsigned char>(j % 256));
        }
        // A clear code at full width resets to 9 bits.
        writer.put(256, 12).put(7, 9).put(7, 9).put(258, 9).put(257, 9);
        expected.insert(expected.end(), {7, 7, 7, 7});
        PDFXDictionary params;
        params.add(PDFXDictionary::copyKey("/EarlyChange"), new PDFXNumber(early));
        DecodedBytes decoded;
        ASSERT_TRUE(lzwDecode(&params, writer.bytes.data(), writer.bytes.size(), SIZE_MAX, decoded)) << early;
        EXPECT_EQ(Bytes(decoded.data.get(), decoded.data.get() + decoded.length), expected) << early;
    }
}

TEST(LZWDecoderTest, StepStopsWhenStringDoesNotFitAndResumes)
{
    // A, AA, AAA and the end code, then B and another end code that must not
    // be read: 63 bits (8 bytes).
    const Bytes input = CodeWriter().put9({256, 65, 258, 259, 257, 66, 257}).bytes;
    LZWDecoder decoder;
    ASSERT_TRUE(decoder.init(input.data(), int64_t(input.size()) * 8));
    unsigned char out[16] = {};
    int32_t room = 3;
    // AA needs room for its two bytes and one to spare; 36 bits (4 bytes) are unread.
    EXPECT_EQ(decoder.decodeStep(out, room), 4);
    EXPECT_EQ(room, 2);
    room += 10;
    EXPECT_EQ(decoder.decodeStep(out + 1, room), 0);
    EXPECT_EQ(room, 12 - 5);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 6), "AAAAAA");
    // Once ended, the decoder stays ended and writes nothing.
    EXPECT_EQ(decoder.decodeStep(out + 6, room), 0);
    EXPECT_EQ(room, 12 - 5);
    EXPECT_EQ(out[6], 0);
}

TEST(LZWDecoderTest, StringWaitingWhenInputEndsIsNotLost)
{
    // A, AA, AAA in 36 bits without an end code: the last string does not fit
    // into the initial 5-byte buffer, and fewer than 8 bits remain unread.
    const Bytes input = CodeWriter().put9({256, 65, 258, 259}).bytes;
    ASSERT_EQ(input.size(), 5u);
    Bytes out;
    ASSERT_TRUE(decode(input, out));
    EXPECT_EQ(out, bytesOf("AAAAAA"));
}

// Sample images: noise fills the table and makes the encoder emit clear
// codes, runs give long strings, a constant image expands many times over.
Bytes sampleImage(const std::string &kind, int width, int height)
{
    Bytes image(static_cast<size_t>(width) * height);
    std::mt19937 random(7);
    for (size_t i = 0; i < image.size(); ++i) {
        if (kind == "noise")
            image[i] = static_cast<unsigned char>(random());
        else if (kind == "runs")
            image[i] = static_cast<unsigned char>((i / 37) % 5 == 0 ? random() % 4 : (i / 500) % 3);
    }
    return image;
}

// Encodes image as one LZW strip with libtiff; gives the raw strip and libtiff's decoding of it.
void encodeWithLibtiff(const std::string &path, const Bytes &image, int width, int height, Bytes &raw,
                       Bytes &decoded)
{
    TIFF *out = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
    ASSERT_EQ(TIFFWriteEncodedStrip(out, 0, const_cast<unsigned char *>(image.data()),
                                    static_cast<tmsize_t>(image.size())),
              static_cast<tmsize_t>(image.size()));
    TIFFClose(out);

    TIFF *in = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    raw.resize(static_cast<size_t>(TIFFRawStripSize(in, 0)));
    ASSERT_EQ(TIFFReadRawStrip(in, 0, raw.data(), static_cast<tmsize_t>(raw.size())),
              static_cast<tmsize_t>(raw.size()));
    decoded.resize(image.size());
    ASSERT_EQ(TIFFReadEncodedStrip(in, 0, decoded.data(), static_cast<tmsize_t>(decoded.size())),
              static_cast<tmsize_t>(decoded.size()));
    TIFFClose(in);
}

TEST(LZWDecoderTest, MatchesLibtiff)
{
    TempDir dir;
    for (const char *kind : {"noise", "runs", "constant"}) {
        const int width = 300, height = 211;
        const Bytes image = sampleImage(kind, width, height);
        Bytes raw, reference;
        encodeWithLibtiff(dir.file(std::string(kind) + ".tif"), image, width, height, raw, reference);
        ASSERT_EQ(reference, image) << kind;
        Bytes out;
        ASSERT_TRUE(decode(raw, out)) << kind;
        EXPECT_EQ(out, reference) << kind;
    }
}

TEST(LZWDecoderTest, OutputDoesNotDependOnRoom)
{
    TempDir dir;
    const int width = 200, height = 100;
    Bytes raw, reference;
    encodeWithLibtiff(dir.file("runs.tif"), sampleImage("runs", width, height), width, height, raw,
                      reference);
    for (int32_t growth : {1, 2, 3, 5, 64, 1 << 20}) {
        LZWDecoder decoder;
        ASSERT_TRUE(decoder.init(raw.data(), int64_t(raw.size()) * 8));
        // Bytes past the room given must stay as they are.
        const unsigned char canary = 0xA5;
        Bytes out(reference.size() + (1 << 20) + 16, canary);
        int32_t room = growth;
        int32_t capacity = growth;
        while (decoder.decodeStep(out.data() + (capacity - room), room) != 0) {
            ASSERT_LT(capacity, static_cast<int32_t>(reference.size()) + 8) << growth;
            ASSERT_EQ(out[static_cast<size_t>(capacity)], canary) << growth;
            room += growth;
            capacity += growth;
        }
        ASSERT_EQ(out[static_cast<size_t>(capacity)], canary) << growth;
        out.resize(static_cast<size_t>(capacity - room));
        EXPECT_EQ(out, reference) << growth;
    }
}

} // namespace
