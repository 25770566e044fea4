#include "filters/StreamDecoding.h"

#include "filters/FilterDecoder.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXNumber.h"
#include "support/FixtureEncoding.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

// /Predictor, /Colors, /BitsPerComponent and /Columns; null for none.
std::unique_ptr<PDFXDictionary> predictorParams(int predictor, int colors, int bits, int columns)
{
    if (predictor == 0)
        return nullptr;
    auto params = std::make_unique<PDFXDictionary>();
    params->add(PDFXDictionary::copyKey("/Predictor"), new PDFXNumber(predictor));
    params->add(PDFXDictionary::copyKey("/Colors"), new PDFXNumber(colors));
    params->add(PDFXDictionary::copyKey("/BitsPerComponent"), new PDFXNumber(bits));
    params->add(PDFXDictionary::copyKey("/Columns"), new PDFXNumber(columns));
    return params;
}

Bytes bytesOf(const std::string &text)
{
    return {text.begin(), text.end()};
}

// Rows of few values with runs, as image data has; PNG row tags, when
// tagged, take every filter type and one unknown.
std::string rows(size_t count, size_t rowBytes, bool tagged, unsigned seed)
{
    std::mt19937 random(seed);
    std::string data;
    for (size_t r = 0; r < count; ++r) {
        if (tagged)
            data += static_cast<char>(r % 6);
        for (size_t i = 0; i < rowBytes; ++i)
            data += static_cast<char>(random() % 5 * 51);
    }
    return data;
}

// All a source gives, read piece bytes at a time, up to limit.
Bytes readAll(ByteSource &source, size_t piece, size_t limit)
{
    Bytes out;
    std::vector<unsigned char> buffer(piece);
    while (out.size() < limit) {
        const size_t want = std::min(piece, limit - out.size());
        const size_t got = source.read(buffer.data(), want);
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < want)
            break;
    }
    // Once ended, a source stays ended.
    unsigned char probe = 0;
    if (out.size() < limit) {
        EXPECT_EQ(source.read(&probe, 1), 0u);
    }
    return out;
}

struct Case {
    const char *what;
    const char *filter;
    std::string input;
    int predictor = 0, colors = 1, bits = 8, columns = 1;
    size_t limit = 1 << 20;
};

std::vector<Case> cases()
{
    const std::string plain = rows(50, 111, false, 1);
    const std::string packed = deflateBytes(plain);
    std::string damaged = packed;
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 8; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
    const std::string png = rows(40, 3 * 37, true, 2);
    const std::string tiff16 = rows(30, 2 * 3 * 10, false, 3);
    const std::string tiff4 = rows(30, 13, false, 4);
    // The zlib header in front of the same deflate data: zlib takes a smaller
    // window than 32 KiB, refuses a larger one, a preset dictionary and
    // wrong check bits; a wrong sum at the end only ends the data.
    const std::string deflated = packed.substr(2, packed.size() - 6);
    std::string wrongSum = packed;
    wrongSum.back() = static_cast<char>(wrongSum.back() ^ 1);
    return {
        {"whole data", "/FlateDecode", packed},
        {"cut at the limit", "/FlateDecode", packed, 0, 1, 8, 1, 2345},
        {"compressed data cut short", "/FlateDecode", packed.substr(0, packed.size() / 2)},
        {"damaged in the middle", "/FlateDecode", damaged},
        {"bytes after the end", "/FlateDecode", packed + "garbage after the stream"},
        {"more bytes after the end than a small stream holds", "/FlateDecode",
         packed + std::string(size_t(600) << 10, 'x'), 0, 1, 8, 1, size_t(64) << 10},
        {"nothing inflates", "/FlateDecode", "not deflate data"},
        {"empty input", "/FlateDecode", ""},
        {"a lone header byte", "/FlateDecode", packed.substr(0, 1)},
        {"a wrong sum at the end", "/FlateDecode", wrongSum},
        {"a 4 KiB window", "/FlateDecode", "\x48\x0d" + deflated},
        {"a 64 KiB window", "/FlateDecode", "\x88\x1c" + deflated},
        // The dictionary's number and the byte after it read raw as an empty stored block.
        {"a preset dictionary", "/FlateDecode", std::string("\x78\x20\0\0\0\xff\xff", 7) + deflated},
        {"wrong header check bits", "/FlateDecode", "\x78\x9d" + deflated},
        {"PNG rows", "/FlateDecode", deflateBytes(png), 12, 3, 8, 37},
        {"PNG rows cut by the limit", "/FlateDecode", deflateBytes(png), 15, 3, 8, 37, 1000},
        {"PNG rows, the last one short", "/FlateDecode", deflateBytes(png.substr(0, png.size() - 40)), 10, 3,
         8, 37},
        {"PNG rows, a lone tag at the end", "/FlateDecode", deflateBytes(png + '\x02'), 10, 3, 8, 37},
        // Stored rows are read 64 KiB at a time: the row above the first of
        // a block is the last of the block before.
        {"PNG rows of several blocks", "/FlateDecode", deflateBytes(rows(1500, 111, true, 6)), 12, 3, 8, 37},
        {"PNG rows of several blocks cut by the limit", "/FlateDecode",
         deflateBytes(rows(1500, 111, true, 6)), 12, 3, 8, 37, 100000},
        {"PNG rows of 2-bit samples", "/FlateDecode", deflateBytes(rows(20, 5, true, 5)), 11, 1, 2, 17},
        {"TIFF rows of 8 bits", "/FlateDecode", deflateBytes(plain), 2, 3, 8, 37},
        {"TIFF rows of 16 bits cut inside a sample", "/FlateDecode", deflateBytes(tiff16), 2, 3, 16, 10,
         1001},
        {"TIFF rows of 4 bits, the last one short", "/FlateDecode", deflateBytes(tiff4.substr(0, 385)), 2, 2,
         4, 13},
        {"a predictor that names no row", "/FlateDecode", packed, 12, 0, 8, 37},
    };
}

// Each filter's output read piece by piece is the output of the filter applied
// whole, through every way its data ends, in reads of any size. Under the
// large limit Flate data is inflated as it is read; under the small one it
// is read and inflated whole first, with zlib taking over where that fails.
TEST(StreamDecodingTest, PiecesGiveTheWholeDecoding)
{
    const FilterDecoder decoder;
    for (const Case &c : cases()) {
        for (const size_t limit : {c.limit, std::min(c.limit, size_t(64) << 10)}) {
            SCOPED_TRACE(std::string(c.what) + ", limit " + std::to_string(limit));
            const auto params = predictorParams(c.predictor, c.colors, c.bits, c.columns);
            DecodedBytes whole;
            const bool ok =
                decoder.apply(c.filter, params.get(), reinterpret_cast<const unsigned char *>(c.input.data()),
                              c.input.size(), limit, whole);
            const Bytes expected(whole.data.get(), whole.data.get() + whole.length);
            for (const size_t piece : {size_t(1), size_t(7), size_t(4096), size_t(1) << 20}) {
                std::unique_ptr<ByteSource> stream = openDecodingStream(
                    c.filter, params.get(), std::make_unique<MemorySource>(bytesOf(c.input)), limit);
                if (stream == nullptr) {
                    // Refused at once only for parameters the whole decoding refuses too.
                    EXPECT_FALSE(ok);
                    continue;
                }
                EXPECT_EQ(readAll(*stream, piece, limit), expected) << "pieces of " << piece;
                EXPECT_EQ(stream->failed(), !ok) << "pieces of " << piece;
            }
        }
    }
}

// JPEG samples come a few rows at a time, the same samples and description
// as the whole decoding's; data the decoder cannot start on fails at once.
TEST(StreamDecodingTest, JpegRowsGiveTheWholeDecoding)
{
    std::string pixels;
    for (int i = 0; i < 37 * 29 * 3; ++i)
        pixels += static_cast<char>(i * 7 % 251);
    const auto *samples = reinterpret_cast<const unsigned char *>(pixels.data());
    JpegOptions gray;
    gray.inputColorSpace = JCS_GRAYSCALE;
    JpegOptions progressive;
    progressive.progressive = true;
    const std::string rgb = encodeJpeg(samples, 37, 29, 3);
    const struct {
        const char *what;
        std::string data;
    } jpegs[] = {
        {"RGB", rgb},
        {"gray", encodeJpeg(samples, 37, 29, 1, gray)},
        {"progressive", encodeJpeg(samples, 37, 29, 3, progressive)},
        {"cut short", rgb.substr(0, rgb.size() / 2)},
        {"not JPEG data", "no JPEG here"},
    };
    const FilterDecoder decoder;
    for (const auto &jpeg : jpegs) {
        SCOPED_TRACE(jpeg.what);
        DecodedBytes whole;
        const bool ok =
            decoder.apply("/DCTDecode", nullptr, reinterpret_cast<const unsigned char *>(jpeg.data.data()),
                          jpeg.data.size(), SIZE_MAX, whole);
        std::unique_ptr<ByteSource> stream = openDecodingStream(
            "/DCTDecode", nullptr, std::make_unique<MemorySource>(bytesOf(jpeg.data)), SIZE_MAX);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->failed(), !ok);
        if (!ok)
            continue;
        EXPECT_EQ(readAll(*stream, 1000, SIZE_MAX), Bytes(whole.data.get(), whole.data.get() + whole.length));
        EXPECT_FALSE(stream->failed());
        const DecodeInfo info = stream->info();
        EXPECT_EQ(info.components, whole.info.components);
        EXPECT_EQ(info.bitsPerComponent, whole.info.bitsPerComponent);
        EXPECT_EQ(info.width, 37u);
        EXPECT_EQ(info.height, 29u);
    }
    // Filters that decode whole only are not offered piece by piece.
    EXPECT_EQ(openDecodingStream("/LZWDecode", nullptr, std::make_unique<MemorySource>(Bytes{1, 2}), 10),
              nullptr);
}

} // namespace
