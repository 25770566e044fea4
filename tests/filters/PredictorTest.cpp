/*
 * Checks that row prediction is undone after Flate decoding, by encoding known rows and expecting
 * the same bytes back. A Layout supplies both the decoding parameters and the row size; random
 * rows are filtered by a small PNG or TIFF encoder written here, then deflated and passed through
 * the standard filter decoder. Since the encoders are independent of the decoder, agreement
 * depends on both following the same arithmetic. Further cases cover output limits, data ending
 * inside a row, and parameters that are refused or switch prediction off.
 */
#include "filters/Predictor.h"

#include "filters/FilterDecoder.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXNumber.h"
#include "support/FixtureEncoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

// Fields are doubles so that a case can hold values no int can, such as 2147483648.0 or 1e300, and
// hand them unchanged to PDFXNumber.
struct Layout {
    double predictor;
    double colors;
    double bits;
    double columns;
};

std::unique_ptr<PDFXDictionary> paramsOf(const Layout &layout)
{
    auto params = std::make_unique<PDFXDictionary>();
    params->add(PDFXDictionary::copyKey("/Predictor"), new PDFXNumber(layout.predictor));
    params->add(PDFXDictionary::copyKey("/Colors"), new PDFXNumber(layout.colors));
    params->add(PDFXDictionary::copyKey("/BitsPerComponent"), new PDFXNumber(layout.bits));
    params->add(PDFXDictionary::copyKey("/Columns"), new PDFXNumber(layout.columns));
    return params;
}

// Rows are padded to whole bytes: 45 one-bit pixels give (45 + 7) / 8 = 6. Call it only for valid
// layouts, as a negative or huge product does not fit the cast.
size_t rowBytesOf(const Layout &layout)
{
    return (static_cast<size_t>(layout.columns * layout.colors * layout.bits) + 7) / 8;
}

Bytes randomRows(size_t bytes, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes data(bytes);
    for (unsigned char &b : data)
        b = static_cast<unsigned char>(random() % 7 * 37); // runs of few values, as in images
    return data;
}

// Picks the neighbour closest to a + b - c. Ties go to a, then b, and the decoder must break them
// the same way. With a = 10, b = 20, c = 10 the estimate is 20, so b wins.
int paethOf(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// PNG row filtering as an encoder does it, row r with filter type types[r % n].
Bytes pngEncode(const Bytes &plain, size_t rowBytes, size_t bpp, const std::vector<int> &types)
{
    Bytes out;
    const size_t rows = plain.size() / rowBytes;
    for (size_t r = 0; r < rows; ++r) {
        const int type = types[r % types.size()];
        out.push_back(static_cast<unsigned char>(type));
        for (size_t i = 0; i < rowBytes; ++i) {
            // Neighbours come from the plain rows, not the filtered output, because the decoder
            // predicts from bytes it has already restored. Those left of the row or above the
            // first count as 0.
            const int x = plain[r * rowBytes + i];
            const int a = i >= bpp ? plain[r * rowBytes + i - bpp] : 0;
            const int b = r > 0 ? plain[(r - 1) * rowBytes + i] : 0;
            const int c = r > 0 && i >= bpp ? plain[(r - 1) * rowBytes + i - bpp] : 0;
            const int predicted = type == 1   ? a
                                  : type == 2 ? b
                                  : type == 3 ? (a + b) / 2
                                  : type == 4 ? paethOf(a, b, c)
                                              : 0;
            // The difference wraps modulo 256: 5 - 10 is stored as 251, and adding 10 gives 5
            // again.
            out.push_back(static_cast<unsigned char>(x - predicted));
        }
    }
    return out;
}

// TIFF horizontal differencing of each row's components.
Bytes tiffEncode(const Bytes &plain, const Layout &layout)
{
    const size_t rowBytes = rowBytesOf(layout);
    const int bits = static_cast<int>(layout.bits), colors = static_cast<int>(layout.colors);
    const size_t samples = static_cast<size_t>(layout.columns) * colors;
    Bytes out = plain;
    auto get = [&](const Bytes &row, size_t at, size_t s) -> unsigned {
        if (bits == 16)
            return (row[at + 2 * s] << 8) | row[at + 2 * s + 1];
        // Samples are packed from the high bit down. With 2 bits, sample 5 starts at bit 10, so it
        // lies in byte 1 and is shifted right by 4.
        const size_t bit = s * bits;
        return (row[at + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    };
    auto set = [&](Bytes &row, size_t at, size_t s, unsigned v) {
        if (bits == 16) {
            row[at + 2 * s] = static_cast<unsigned char>(v >> 8);
            row[at + 2 * s + 1] = static_cast<unsigned char>(v);
            return;
        }
        const size_t bit = s * bits;
        // Samples can share a byte, so only the masked bits are replaced. The mask also wraps
        // negative differences: with 4 bits, 3 - 5 is stored as 14.
        const unsigned shift = 8 - bits - bit % 8, mask = ((1u << bits) - 1) << shift;
        row[at + bit / 8] = static_cast<unsigned char>((row[at + bit / 8] & ~mask) | ((v << shift) & mask));
    };
    for (size_t at = 0; at + rowBytes <= plain.size(); at += rowBytes) {
        // The first pixel of each row stays as it is. Reading from plain while writing to out
        // keeps every difference based on original samples, and padding bits survive from the
        // copy.
        for (size_t s = colors; s < samples; ++s)
            set(out, at, s, get(plain, at, s) - get(plain, at, s - colors));
    }
    return out;
}

bool decodeFlate(const Layout &layout, const Bytes &filtered, size_t limit, DecodedBytes &out)
{
    const std::string packed = deflateBytes(std::string(filtered.begin(), filtered.end()));
    const auto params = paramsOf(layout);
    return FilterDecoder::standard().apply("/FlateDecode", params.get(),
                                           reinterpret_cast<const unsigned char *>(packed.data()),
                                           packed.size(), limit, out);
}

Bytes bytesOf(const DecodedBytes &out)
{
    return Bytes(out.data.get(), out.data.get() + out.length);
}

TEST(Predictor, PngRowFiltersOfEveryTypeAndLayout)
{
    // The tag in front of each row selects its filter, so any predictor from 10 to 15 must decode
    // the same mix of types.
    const Layout layouts[] = {
        {12, 3, 8, 17}, // RGB: the left neighbour is three bytes back
        {15, 1, 8, 40}, // gray
        {10, 4, 16, 9}, // 16-bit CMYK: eight bytes back
        {11, 1, 1, 45}, // bilevel, rows ending inside a byte
        {14, 3, 4, 7},  // 12-bit pixels: two bytes back
    };
    for (const Layout &layout : layouts) {
        const size_t rowBytes = rowBytesOf(layout);
        const size_t bpp = std::max<size_t>(1, (static_cast<size_t>(layout.colors * layout.bits) + 7) / 8);
        const Bytes plain = randomRows(rowBytes * 12, static_cast<unsigned>(layout.columns));
        const Bytes filtered = pngEncode(plain, rowBytes, bpp, {0, 1, 2, 3, 4, 4, 2, 1, 3, 0, 2, 4});
        DecodedBytes out;
        ASSERT_TRUE(decodeFlate(layout, filtered, SIZE_MAX, out)) << layout.columns;
        EXPECT_EQ(bytesOf(out), plain) << "columns " << layout.columns;
        EXPECT_FALSE(out.truncated);
    }
}

TEST(Predictor, TiffDifferencingForEveryDepth)
{
    // The 1-bit and 2-bit layouts leave three and two spare bits at the row end; the comparison
    // covers those too.
    const Layout layouts[] = {{2, 3, 8, 11}, {2, 1, 16, 9}, {2, 2, 4, 13}, {2, 1, 1, 21}, {2, 3, 2, 5}};
    for (const Layout &layout : layouts) {
        const Bytes plain = randomRows(rowBytesOf(layout) * 6, 3);
        DecodedBytes out;
        ASSERT_TRUE(decodeFlate(layout, tiffEncode(plain, layout), SIZE_MAX, out));
        EXPECT_EQ(bytesOf(out), plain) << "bits " << layout.bits;
    }
}

TEST(Predictor, StopsAtTheOutputLimitAndKeepsPartialRows)
{
    const Layout layout{12, 3, 8, 10};
    const Bytes plain = randomRows(30 * 20, 9);
    const Bytes filtered = pngEncode(plain, 30, 3, {4, 2, 1});
    DecodedBytes out;
    ASSERT_TRUE(decodeFlate(layout, filtered, 95, out)); // three rows and a bit
    // 95 bytes are three rows of 30 and 5 bytes of the fourth.
    EXPECT_EQ(bytesOf(out), Bytes(plain.begin(), plain.begin() + 95));
    EXPECT_TRUE(out.truncated);

    // Data that stops inside a row gives what is there.
    Bytes cut(filtered.begin(), filtered.begin() + 31 * 4 + 11);
    ASSERT_TRUE(decodeFlate(layout, cut, SIZE_MAX, out));
    EXPECT_EQ(bytesOf(out), Bytes(plain.begin(), plain.begin() + 30 * 4 + 10));
}

TEST(Predictor, ParametersThatDescribeNoRowAreRefused)
{
    // The last layout has valid single values, but its row would need 2^39 bits.
    const Layout refused[] = {
        {12, 1, 8, 0},  {12, 1, 8, -3}, {12, 1, 8, 2147483648.0}, {12, 1, 8, 1e300},     {2, 0, 8, 4},
        {12, 33, 8, 4}, {12, 1, 3, 4},  {12, 1, 32, 4},           {12, 32, 16, 1 << 30},
    };
    for (const Layout &layout : refused) {
        Predictor predictor;
        EXPECT_FALSE(predictor.read(paramsOf(layout).get())) << layout.columns << " " << layout.colors;
        DecodedBytes out;
        EXPECT_FALSE(decodeFlate(layout, Bytes(16, 0), SIZE_MAX, out)) << layout.columns;
    }
    // Other predictor values mean no predictor, whatever the rest says.
    for (const double value : {1.0, 3.0, 9.0, 16.0}) {
        // Zero colors, 3 bits and zero columns are each refused above when a predictor applies, so
        // success here shows they are ignored.
        const Layout none{value, 0, 3, 0};
        Predictor predictor;
        ASSERT_TRUE(predictor.read(paramsOf(none).get())) << value;
        // The parameter dictionary was a temporary and is already gone, so this answer must not
        // depend on it.
        EXPECT_FALSE(predictor.active());
        DecodedBytes out;
        ASSERT_TRUE(decodeFlate(none, Bytes{1, 2, 3}, SIZE_MAX, out));
        EXPECT_EQ(bytesOf(out), (Bytes{1, 2, 3}));
    }
}

} // namespace
