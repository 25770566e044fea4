#include "filters/Jbig2Decoder.h"

#include "FaxEncoding.h"
#include "filters/FilterDecoder.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXStream.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;
using Rows = std::vector<Bytes>;

void put32(Bytes &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// One segment of an embedded JBIG2 stream: header (number, type, no referred
// segments, page 1, data length) and data.
void segment(Bytes &out, uint32_t number, unsigned char type, const Bytes &data)
{
    put32(out, number);
    out.push_back(type);
    out.push_back(0);
    out.push_back(1);
    put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// A page holding one immediate generic region coded with MMR (T.6, made by
// libtiff), as many PDF producers write JBIG2.
Bytes jbig2Page(const Rows &rows, int columns)
{
    const uint32_t width = static_cast<uint32_t>(columns), height = static_cast<uint32_t>(rows.size());
    Bytes page;
    put32(page, width);
    put32(page, height);
    put32(page, 0);
    put32(page, 0);
    page.push_back(0); // flags
    page.push_back(0); // striping
    page.push_back(0);
    Bytes region;
    put32(region, width);
    put32(region, height);
    put32(region, 0);
    put32(region, 0);
    region.push_back(0);    // combination: OR
    region.push_back(0x01); // MMR
    const Bytes mmr = faxEncode(rows, columns, COMPRESSION_CCITTFAX4);
    region.insert(region.end(), mmr.begin(), mmr.end());
    Bytes out;
    segment(out, 0, 48, page);
    segment(out, 1, 38, region);
    segment(out, 2, 49, {});
    return out;
}

Rows randomRows(int columns, int height, unsigned seed)
{
    std::mt19937 random(seed);
    Rows rows(static_cast<size_t>(height), Bytes(static_cast<size_t>((columns + 7) / 8)));
    for (Bytes &row : rows) {
        // Runs, as in scanned text, rather than noise.
        bool black = false;
        for (int x = 0; x < columns; ++x) {
            if (random() % 6 == 0)
                black = !black;
            if (black)
                row[static_cast<size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
    }
    return rows;
}

// The rows as PDF samples: 0 black, bits after the last pixel as decoded.
Bytes samplesOf(const Rows &rows)
{
    Bytes out;
    for (const Bytes &row : rows) {
        for (const unsigned char b : row)
            out.push_back(static_cast<unsigned char>(~b));
    }
    return out;
}

TEST(Jbig2Decode, GenericRegionGivesInvertedRows)
{
    for (const int columns : {8, 45, 200}) {
        const Rows rows = randomRows(columns, 17, static_cast<unsigned>(columns));
        const Bytes data = jbig2Page(rows, columns);
        DecodedBytes out;
        ASSERT_TRUE(decodeJbig2(data.data(), data.size(), nullptr, 0, SIZE_MAX, out)) << columns;
        EXPECT_EQ(out.info.components, 1);
        EXPECT_EQ(out.info.bitsPerComponent, 1);
        EXPECT_EQ(out.info.width, static_cast<uint32_t>(columns));
        EXPECT_EQ(out.info.height, 17u);
        const Bytes expected = samplesOf(rows);
        ASSERT_EQ(out.length, expected.size()) << columns;
        const size_t rowBytes = static_cast<size_t>((columns + 7) / 8);
        const unsigned char lastMask =
            static_cast<unsigned char>(0xFF00 >> (columns % 8 == 0 ? 8 : columns % 8));
        for (size_t i = 0; i < expected.size(); ++i) {
            const unsigned char mask = i % rowBytes == rowBytes - 1 ? lastMask : 0xFF;
            ASSERT_EQ(out.data[i] & mask, expected[i] & mask) << columns << " byte " << i;
        }
    }
}

TEST(Jbig2Decode, LimitMemoryCapAndDamage)
{
    const Rows rows = randomRows(64, 40, 3);
    const Bytes data = jbig2Page(rows, 64);
    DecodedBytes out;
    ASSERT_TRUE(decodeJbig2(data.data(), data.size(), nullptr, 0, 8 * 5 + 3, out));
    EXPECT_EQ(out.length, 43u);
    EXPECT_TRUE(out.truncated);
    const Bytes expected = samplesOf(rows);
    EXPECT_EQ(Bytes(out.data.get(), out.data.get() + 43), Bytes(expected.begin(), expected.begin() + 43));

    // jbig2dec may hold no more than the cap: a page bitmap beyond it fails.
    EXPECT_FALSE(decodeJbig2(data.data(), data.size(), nullptr, 0, SIZE_MAX, out, 64));
    EXPECT_EQ(out.data, nullptr);
    // A page whose region data is cut short still comes out; no page at all fails.
    const Bytes cut(data.begin(), data.end() - 40);
    EXPECT_TRUE(decodeJbig2(cut.data(), cut.size(), nullptr, 0, SIZE_MAX, out));
    const Bytes noise = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_FALSE(decodeJbig2(noise.data(), noise.size(), nullptr, 0, SIZE_MAX, out));
    EXPECT_FALSE(decodeJbig2(nullptr, 0, nullptr, 0, SIZE_MAX, out));
}

TEST(Jbig2Decode, GlobalsStreamIsFoundAndNeverItself)
{
    // A document whose image names a globals stream; a globals stream that
    // is itself JBIG2 data (here: the image) is refused rather than decoded
    // inside its own decoding.
    const Rows rows = randomRows(16, 4, 5);
    const std::string page = [&] {
        const Bytes bytes = jbig2Page(rows, 16);
        return std::string(bytes.begin(), bytes.end());
    }();
    PdfBuilder pdf;
    const int globals = pdf.addStream("", "");
    const int image = pdf.addStream("/Type /XObject /Subtype /Image /Width 16 /Height 4 /ImageMask true "
                                    "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals " +
                                        std::to_string(globals) + " 0 R >>",
                                    page);
    const int self = pdf.reserve();
    pdf.setStream(
        self, "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals " + std::to_string(self) + " 0 R >>", page);
    TempDir dir;
    const std::string path = dir.file("jbig2.pdf");
    pdf.writeTo(path);
    PDFXFile file;
    file.decoder = &FilterDecoder::standard();
    ASSERT_EQ(file.open(path.c_str()), 0);
    for (const int number : {image, self}) {
        auto *stream = static_cast<PDFXStream *>(file.getObject(number));
        ASSERT_NE(stream, nullptr);
        ASSERT_NE(stream->getDecodedData(), nullptr) << number;
        EXPECT_EQ(stream->getDecodedLength(), 8u) << number;
    }
}

} // namespace
