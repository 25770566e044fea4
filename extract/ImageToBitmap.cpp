#include "extract/ImageToBitmap.h"

#include "content/ColorConverter.h"
#include "content/ColorSpaceKind.h"
#include "filters/RedBlueSwap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{

constexpr uint64_t unreachable = std::numeric_limits<uint64_t>::max();

// Offsets into the sample data saturate instead of wrapping, so that a
// position beyond any real buffer stays beyond it.
uint64_t satMul(uint64_t a, uint64_t b)
{
    uint64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? unreachable : r;
}

uint64_t satAdd(uint64_t a, uint64_t b)
{
    uint64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? unreachable : r;
}

// The decoded bytes; positions past their end read as 0.
struct Samples {
    const unsigned char *data;
    uint64_t length;
    uint8_t at(uint64_t index) const { return index < length ? data[index] : 0; }
};

// trunc(value + 0.5) as a pixel count: 0 for NaN and for results below 1,
// tooLarge when the count would not fit a signed 32-bit header field.
int64_t roundedCount(long double value, bool &tooLarge)
{
    const long double v = value + 0.5L;
    if (std::isnan(v) || v < 1.0L)
        return 0;
    if (v >= 2147483648.0L) {
        tooLarge = true;
        return 0;
    }
    return static_cast<int64_t>(v);
}

// Source index of output index out: trunc(out / scale + half), kept inside
// 0 .. limit - 1 (with a scale above 1 the last outputs reach one past the grid).
uint64_t sourceIndex(int64_t out, double scale, long double half, int64_t limit)
{
    if (scale == 1.0)
        return static_cast<uint64_t>(out < limit ? out : limit - 1);
    const long double v = static_cast<long double>(out) / scale + half;
    if (!(v < static_cast<long double>(limit)))
        return static_cast<uint64_t>(limit - 1);
    return v > 0 ? static_cast<uint64_t>(v) : 0;
}

enum class RowCase {
    Indexed8, // one byte per sample, a colour table index
    Indexed4, // two indices per byte, rows start on a byte boundary
    Indexed2, // four indices per byte, widened to one index per nibble
    Indexed1, // eight indices per byte, copied bit for bit
    Cmyk8,    // four subtractive bytes per pixel, written as blue, green, red
    Direct8,  // C bytes per pixel, order reversed (RGB to BGR)
    Direct1,  // one bit per pixel, packed rows; stencil masks are inverted
    Expand,   // 1, 2, 4 or 16 bits per component, widened to 8 bits per component
};

// Sample index of a packed row of bits-wide samples, widened to 0..255: the
// high byte of a 16-bit sample, a shorter one scaled so that its largest
// value becomes 255.
uint8_t packedSample(const Samples &in, uint64_t rowStart, uint64_t index, int bits)
{
    if (bits == 16)
        return in.at(satAdd(rowStart, satMul(index, 2)));
    if (bits == 8)
        return in.at(satAdd(rowStart, index));
    const uint64_t bit = satMul(index, static_cast<uint64_t>(bits));
    if (bit == unreachable || bits < 1 || bits > 8)
        return 0;
    const unsigned mask = (1u << bits) - 1;
    const unsigned value = (in.at(satAdd(rowStart, bit / 8)) >> (8 - bits - bit % 8)) & mask;
    return static_cast<uint8_t>(value * 255 / mask);
}

// The raw index of a packed row of bits-wide samples (bits 1, 2 or 4).
uint8_t packedIndex(const Samples &in, uint64_t rowStart, uint64_t index, int bits)
{
    const uint64_t bit = satMul(index, static_cast<uint64_t>(bits));
    // A saturated position lies beyond any data, and its bit offset is not
    // one of a sample.
    if (bit == unreachable || bits < 1 || bits > 8)
        return 0;
    return static_cast<uint8_t>((in.at(satAdd(rowStart, bit / 8)) >> (8 - bits - bit % 8)) &
                                ((1u << bits) - 1));
}

// Bytes of one packed source row of count samples of bits each.
uint64_t packedRowBytes(uint64_t count, int bits)
{
    return satAdd(satMul(count, static_cast<uint64_t>(bits)), 7) / 8;
}

uint8_t subtractive(unsigned ink, unsigned black)
{
    const unsigned sum = ink + black;
    return static_cast<uint8_t>(255 - (sum > 255 ? 255 : sum));
}

std::vector<RgbQuad> grayTable(int64_t bitsPerPixel)
{
    std::vector<RgbQuad> table;
    if (bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i) {
            const auto level = static_cast<uint8_t>(i);
            table.push_back({level, level, level, 0});
        }
    } else if (bitsPerPixel == 4) {
        for (int i = 0; i < 16; ++i) {
            const auto level = static_cast<uint8_t>(16 * i);
            table.push_back({level, level, level, 0});
        }
    } else if (bitsPerPixel == 1) {
        table.push_back({0, 0, 0, 0});
        table.push_back({255, 255, 255, 0});
    }
    return table;
}

// The raw value of sample index of a packed row of bits-wide samples.
uint32_t rawSample(const Samples &in, uint64_t rowStart, uint64_t index, int bits)
{
    if (bits == 16) {
        const uint64_t at = satAdd(rowStart, satMul(index, 2));
        return (uint32_t{in.at(at)} << 8) | in.at(satAdd(at, 1));
    }
    if (bits == 8)
        return in.at(satAdd(rowStart, index));
    return packedIndex(in, rowStart, index, bits);
}

// Bytes of decoded data that the sample grid declares; components and bits
// describe the source samples of the Expand case.
uint64_t declaredBytes(RowCase rowCase, uint64_t w, uint64_t h, uint64_t components, int bits)
{
    switch (rowCase) {
    case RowCase::Indexed8:
        return satMul(w, h);
    case RowCase::Indexed4:
        return satMul((w + 1) / 2, h);
    case RowCase::Cmyk8:
        return satMul(satMul(w, 4), h);
    case RowCase::Indexed2:
        return satMul(packedRowBytes(w, 2), h);
    case RowCase::Indexed1:
    case RowCase::Direct1:
        return satMul(packedRowBytes(w, 1), h);
    case RowCase::Direct8:
        return satMul(satMul(w, components), h);
    case RowCase::Expand:
        return satMul(packedRowBytes(satMul(w, components), bits), h);
    }
    return 0;
}

// How the samples of one image are read: the row case, the components per
// source pixel and per output pixel, the bits per component.
struct RowLayout {
    RowCase rowCase;
    int components;       // C: components per output pixel (1 or 3)
    int sourceComponents; // components per source pixel of the Expand case (1, 3 or 4)
    int bits;
    bool cmyk;
    bool invert; // one-bit stencil masks show a set bit as black
};

void fillRow(const RowLayout &layout, const Samples &in, uint8_t *out, uint32_t stride, uint64_t s, int64_t w,
             int64_t outWidth, double scale)
{
    const RowCase rowCase = layout.rowCase;
    const int components = layout.components;
    const auto uw = static_cast<uint64_t>(w);
    const auto uc = static_cast<uint64_t>(components);
    switch (rowCase) {
    case RowCase::Indexed8: {
        const uint64_t start = satMul(s, uw);
        for (int64_t x = 0; x < outWidth; ++x)
            out[x] = in.at(satAdd(start, sourceIndex(x, scale, 0.5L, w)));
        break;
    }
    case RowCase::Indexed4: {
        const uint64_t start = satMul(s, uw + (uw & 1));
        for (int64_t x = 0; x < outWidth; ++x) {
            const uint64_t n = satAdd(start, sourceIndex(x, scale, 0.0L, w));
            const uint8_t byte = in.at(n / 2);
            const uint8_t nibble = (n & 1) == 0 ? byte >> 4 : byte & 0x0f;
            out[x / 2] |= (x & 1) == 0 ? static_cast<uint8_t>(nibble << 4) : nibble;
        }
        break;
    }
    case RowCase::Cmyk8: {
        const uint64_t start = satMul(satMul(s, uw), 4);
        for (int64_t x = 0; x < outWidth; ++x) {
            const uint64_t p = satAdd(start, satMul(sourceIndex(x, scale, 0.5L, w), 4));
            const uint8_t c = in.at(p), m = in.at(satAdd(p, 1)), y = in.at(satAdd(p, 2)),
                          k = in.at(satAdd(p, 3));
            out[3 * x] = subtractive(y, k);
            out[3 * x + 1] = subtractive(m, k);
            out[3 * x + 2] = subtractive(c, k);
        }
        break;
    }
    case RowCase::Direct8: {
        const uint64_t start = satMul(satMul(s, uw), uc);
        for (int64_t x = 0; x < outWidth; ++x) {
            const uint64_t p = satAdd(start, satMul(sourceIndex(x, scale, 0.5L, w), uc));
            for (int j = 0; j < components; ++j)
                out[x * components + j] = in.at(satAdd(p, uc - 1 - static_cast<uint64_t>(j)));
        }
        break;
    }
    case RowCase::Indexed2: {
        const uint64_t start = satMul(s, packedRowBytes(uw, 2));
        for (int64_t x = 0; x < outWidth; ++x) {
            const uint8_t index = packedIndex(in, start, sourceIndex(x, scale, 0.5L, w), 2);
            out[x / 2] |= (x & 1) == 0 ? static_cast<uint8_t>(index << 4) : index;
        }
        break;
    }
    case RowCase::Indexed1:
    case RowCase::Direct1: {
        const uint64_t start = satMul(packedRowBytes(uw, 1), s);
        for (int64_t x = 0; x < outWidth; ++x) {
            if (packedIndex(in, start, sourceIndex(x, scale, 0.5L, w), 1) != 0)
                out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        // A stencil mask's set bit is shown as entry 0 (black), its clear bit
        // as entry 1 (white). Gray samples keep their value: 0 is black.
        if (layout.invert) {
            for (uint32_t i = 0; i < stride; ++i)
                out[i] = static_cast<uint8_t>(~out[i]);
        }
        break;
    }
    case RowCase::Expand: {
        const auto sc = static_cast<uint64_t>(layout.sourceComponents);
        const uint64_t start = satMul(s, packedRowBytes(satMul(uw, sc), layout.bits));
        for (int64_t x = 0; x < outWidth; ++x) {
            const uint64_t first = satMul(sourceIndex(x, scale, 0.5L, w), sc);
            uint8_t v[4] = {0, 0, 0, 0};
            for (uint64_t j = 0; j < sc; ++j)
                v[j] = packedSample(in, start, satAdd(first, j), layout.bits);
            uint8_t *pixel = out + x * components;
            if (layout.cmyk) {
                pixel[0] = subtractive(v[2], v[3]);
                pixel[1] = subtractive(v[1], v[3]);
                pixel[2] = subtractive(v[0], v[3]);
            } else if (components == 3) {
                pixel[0] = v[2];
                pixel[1] = v[1];
                pixel[2] = v[0];
            } else {
                pixel[0] = v[0];
            }
        }
        break;
    }
    }
}

// Rows read at scale 1 from a whole row of samples: every output pixel is the
// source pixel of the same index, so the rows are copied, reordered or
// widened without the per-pixel index arithmetic and bounds checks of fillRow.
// They give the bytes fillRow gives.

// Four subtractive bytes per pixel to blue, green, red.
void cmykToBgrBytewise(const uint8_t *in, uint8_t *out, size_t pixels)
{
    for (size_t x = 0; x < pixels; ++x) {
        const uint8_t *p = in + 4 * x;
        out[3 * x] = subtractive(p[2], p[3]);
        out[3 * x + 1] = subtractive(p[1], p[3]);
        out[3 * x + 2] = subtractive(p[0], p[3]);
    }
}

#if defined(__x86_64__) || defined(__i386__)

// Four pixels per 16 bytes: 255 - min(ink + black, 255) is the complement of
// the saturated sum. Each store's last four bytes are written again by the
// next one, and the pixels of the last 16 output bytes go one at a time.
__attribute__((target("ssse3"))) void cmykToBgrShuffled(const uint8_t *in, uint8_t *out, size_t pixels)
{
    const __m128i black = _mm_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m128i ones = _mm_set1_epi8(-1);
    size_t x = 0;
    for (; 3 * x + 16 <= 3 * pixels; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 4 * x));
        const __m128i sums = _mm_adds_epu8(v, _mm_shuffle_epi8(v, black));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 3 * x),
                         _mm_shuffle_epi8(_mm_xor_si128(sums, ones), order));
    }
    cmykToBgrBytewise(in + 4 * x, out + 3 * x, pixels - x);
}

void cmykToBgr(const uint8_t *in, uint8_t *out, size_t pixels)
{
    static const bool shuffles = __builtin_cpu_supports("ssse3") != 0;
    if (shuffles)
        cmykToBgrShuffled(in, out, pixels);
    else
        cmykToBgrBytewise(in, out, pixels);
}

#else

void cmykToBgr(const uint8_t *in, uint8_t *out, size_t pixels)
{
    cmykToBgrBytewise(in, out, pixels);
}

#endif

// Four two-bit indices per byte, widened to two nibbles per byte.
uint16_t widenedIndices(uint8_t packed)
{
    const unsigned a = packed >> 6, b = (packed >> 4) & 3, c = (packed >> 2) & 3, d = packed & 3;
    // The first output byte comes first in memory.
    return static_cast<uint16_t>(((c << 4 | d) << 8) | (a << 4 | b));
}

// The first bits of a byte, bits 1..8.
uint8_t leadingBits(int bits)
{
    return static_cast<uint8_t>(0xff00u >> bits);
}

// Fills a zeroed pixel row of w pixels at scale 1 from in, which holds the
// row's whole rowBytes. False for the cases it leaves to fillRow.
bool fillWholeRow(const RowLayout &layout, const uint8_t *in, uint8_t *out, uint32_t stride, int64_t w)
{
    const auto n = static_cast<size_t>(w);
    switch (layout.rowCase) {
    case RowCase::Indexed8:
        std::memcpy(out, in, n);
        return true;
    case RowCase::Indexed4:
        std::memcpy(out, in, n / 2);
        // The low nibble of an odd row's last byte is padding.
        if ((n & 1) != 0)
            out[n / 2] = in[n / 2] & 0xf0;
        return true;
    case RowCase::Indexed2: {
        const size_t whole = n / 4;
        for (size_t i = 0; i < whole; ++i) {
            const uint16_t pair = widenedIndices(in[i]);
            std::memcpy(out + 2 * i, &pair, 2);
        }
        const size_t rest = n % 4;
        if (rest != 0) {
            const uint16_t pair =
                widenedIndices(static_cast<uint8_t>(in[whole] & leadingBits(2 * int(rest))));
            uint8_t bytes[2];
            std::memcpy(bytes, &pair, 2);
            out[2 * whole] = bytes[0];
            if (rest == 3)
                out[2 * whole + 1] = bytes[1];
        }
        return true;
    }
    case RowCase::Indexed1:
    case RowCase::Direct1:
        std::memcpy(out, in, n / 8);
        if (n % 8 != 0)
            out[n / 8] = in[n / 8] & leadingBits(int(n % 8));
        if (layout.invert) {
            for (uint32_t i = 0; i < stride; ++i)
                out[i] = static_cast<uint8_t>(~out[i]);
        }
        return true;
    case RowCase::Cmyk8:
        cmykToBgr(in, out, n);
        return true;
    case RowCase::Direct8:
        if (layout.components == 1) {
            std::memcpy(out, in, n);
            return true;
        }
        if (layout.components == 3) {
            swapRedAndBlue(in, out, n);
            return true;
        }
        return false;
    case RowCase::Expand:
        return false;
    }
    return false;
}

void report(int *errorSlot, int code)
{
    if (errorSlot != nullptr)
        *errorSlot = code;
}

// Components read in the general path: colorants of a DeviceN space included.
constexpr int maxComponents = 32;

// How each component's raw sample becomes a value of its colour space:
// low + raw * step, from the /Decode array or the space's default range.
struct ComponentMap {
    double low[maxComponents];
    double step[maxComponents];
};

// True when decode is absent or, for every component, equals the range the
// samples take without one.
bool decodeIsDefault(const std::vector<double> &decode, const ColorConverter &converter, int components)
{
    if (decode.empty())
        return true;
    if (decode.size() < 2 * static_cast<size_t>(components))
        return false;
    for (int i = 0; i < components; ++i) {
        const size_t at = 2 * static_cast<size_t>(i);
        if (decode[at] != converter.rangeLow(i) || decode[at + 1] != converter.rangeHigh(i))
            return false;
    }
    return true;
}

ComponentMap componentMap(const std::vector<double> &decode, const ColorConverter &converter, int components,
                          int bits)
{
    ComponentMap map{};
    const double top = std::ldexp(1.0, bits) - 1.0;
    const bool given = decode.size() >= 2 * static_cast<size_t>(components);
    for (int i = 0; i < components; ++i) {
        const size_t at = 2 * static_cast<size_t>(i);
        const double low = given ? decode[at] : converter.rangeLow(i);
        const double high = given ? decode[at + 1] : converter.rangeHigh(i);
        map.low[i] = low;
        map.step[i] = (high - low) / top;
    }
    return map;
}

// One pixel of the general path: components read, mapped through the decode
// ranges, and converted.
struct GeneralLayout {
    ColorConverter *converter;
    int components;
    int bits;
    ComponentMap map;
};

void fillGeneralRow(GeneralLayout &layout, const Samples &in, uint8_t *out, uint64_t s, int64_t w,
                    int64_t outWidth, double scale)
{
    const auto uw = static_cast<uint64_t>(w);
    const auto n = static_cast<uint64_t>(layout.components);
    const uint64_t start = satMul(s, packedRowBytes(satMul(uw, n), layout.bits));
    const int outputs = layout.converter->outputCount();
    double values[maxComponents];
    uint8_t converted[3];
    for (int64_t x = 0; x < outWidth; ++x) {
        const uint64_t sx = sourceIndex(x, scale, 0.5L, w);
        const uint64_t first = satMul(sx, n);
        for (int j = 0; j < layout.components; ++j) {
            const uint32_t raw = rawSample(in, start, satAdd(first, static_cast<uint64_t>(j)), layout.bits);
            values[j] = layout.map.low[j] + raw * layout.map.step[j];
        }
        layout.converter->convert(values, converted);
        uint8_t *pixel = out + x * outputs;
        if (outputs == 3) {
            pixel[0] = converted[2];
            pixel[1] = converted[1];
            pixel[2] = converted[0];
        } else {
            pixel[0] = converted[0];
        }
    }
}

// The colour table of an Indexed image: entry i shows the lookup colour of
// index i, or with a /Decode array of the index that the array maps i to.
std::vector<RgbQuad> indexedTable(ColorConverter &base, const unsigned char *lookup, int32_t lookupLength,
                                  int32_t &entries, int bits, const std::vector<double> &decode,
                                  int32_t highestIndex)
{
    const int n = base.inputCount();
    const int32_t available = lookupLength / n;
    auto colourOf = [&](int32_t index) {
        RgbQuad q;
        if (index < 0 || index >= available)
            return q;
        double values[maxComponents];
        for (int j = 0; j < n; ++j) {
            const double level = lookup[static_cast<size_t>(index) * static_cast<size_t>(n) + j] / 255.0;
            values[j] = base.rangeLow(j) + level * (base.rangeHigh(j) - base.rangeLow(j));
        }
        uint8_t out[3] = {0, 0, 0};
        base.convert(values, out);
        if (base.outputCount() == 1)
            out[1] = out[2] = out[0];
        q.red = out[0];
        q.green = out[1];
        q.blue = out[2];
        return q;
    };
    std::vector<RgbQuad> table;
    const double top = std::ldexp(1.0, bits) - 1.0;
    const bool remap = decode.size() >= 2 && (decode[0] != 0.0 || decode[1] != top);
    if (!remap) {
        for (int32_t i = 0; i < entries; ++i)
            table.push_back(colourOf(i));
        return table;
    }
    entries = 1 << bits;
    const int32_t last = highestIndex >= 0 ? highestIndex : available - 1;
    for (int32_t i = 0; i < entries; ++i) {
        const double mapped = std::nearbyint(decode[0] + i * (decode[1] - decode[0]) / top);
        const int32_t index = mapped > 0 ? static_cast<int32_t>(std::min<double>(mapped, last)) : 0;
        table.push_back(colourOf(index));
    }
    return table;
}

// A stencil mask whose /Decode is [1 0]: its clear bits mask out, while
// its bitmap shows the set bits black.
bool masksOutClearBits(const ImageSource &mask)
{
    const std::vector<double> &decode = mask.getDecode();
    return mask.isImageMask() && decode.size() >= 2 && decode[0] == 1.0 && decode[1] == 0.0;
}

// Gray levels of a mask image on its own grid, top row first: its bitmap's
// colours read back (a gray image shows its levels, a stencil mask black
// where it masks out). Empty when the mask gives no bitmap.
std::vector<uint8_t> maskLevels(ImageSource &mask, int64_t &width, int64_t &height)
{
    width = height = 0;
    std::unique_ptr<Bitmap> bitmap = imageToBitmap(mask, 1.0, nullptr);
    if (bitmap == nullptr)
        return {};
    const bool flip = masksOutClearBits(mask);
    width = bitmap->width();
    height = bitmap->height();
    std::vector<uint8_t> levels(static_cast<size_t>(width) * static_cast<size_t>(height));
    const int depth = bitmap->bitCount();
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t *row = bitmap->row(static_cast<int32_t>(y));
        for (int64_t x = 0; x < width; ++x) {
            uint8_t level = 0;
            if (depth == 24) {
                level = row[3 * x + 1];
            } else {
                unsigned index = row[x];
                if (depth == 1)
                    index = (row[x / 8] >> (7 - x % 8)) & 1;
                else if (depth == 4)
                    index = (row[x / 2] >> ((x & 1) == 0 ? 4 : 0)) & 0x0f;
                level = index < bitmap->colours.size() ? bitmap->colours[index].green : 0;
            }
            levels[static_cast<size_t>(y * width + x)] = flip ? static_cast<uint8_t>(255 - level) : level;
        }
    }
    return levels;
}

// The image's opacity on its own w x h grid, top row first: from the soft
// mask, the stencil mask (both resampled to the grid by nearest sample) or
// the colour-key ranges. Empty when the image is opaque.
std::vector<uint8_t> gridAlpha(ImageSource &image, const Samples &in, int64_t w, int64_t h, int components,
                               int bits, std::vector<double> &matte)
{
    matte.clear();
    const auto cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::unique_ptr<ImageSource> mask = image.getSoftMask();
    if (mask != nullptr)
        matte = image.getMatte();
    else
        mask = image.getStencilMask();
    if (mask != nullptr) {
        int64_t mw = 0, mh = 0;
        const std::vector<uint8_t> levels = maskLevels(*mask, mw, mh);
        if (levels.empty()) {
            matte.clear();
            return {};
        }
        std::vector<uint8_t> alpha(cells);
        for (int64_t y = 0; y < h; ++y) {
            const int64_t my = std::min<int64_t>((2 * y + 1) * mh / (2 * h), mh - 1);
            for (int64_t x = 0; x < w; ++x) {
                const int64_t mx = std::min<int64_t>((2 * x + 1) * mw / (2 * w), mw - 1);
                alpha[static_cast<size_t>(y * w + x)] = levels[static_cast<size_t>(my * mw + mx)];
            }
        }
        if (matte.size() < static_cast<size_t>(components))
            matte.clear();
        return alpha;
    }
    const std::vector<int32_t> key = image.getColorKey();
    if (key.size() < 2 * static_cast<size_t>(components) || components > maxComponents)
        return {};
    std::vector<uint8_t> alpha(cells, 255);
    const auto n = static_cast<uint64_t>(components);
    const uint64_t rowBytes = packedRowBytes(satMul(static_cast<uint64_t>(w), n), bits);
    for (int64_t y = 0; y < h; ++y) {
        const uint64_t start = satMul(static_cast<uint64_t>(y), rowBytes);
        for (int64_t x = 0; x < w; ++x) {
            bool inside = true;
            for (int j = 0; j < components && inside; ++j) {
                const auto raw = static_cast<int64_t>(
                    rawSample(in, start, satAdd(satMul(static_cast<uint64_t>(x), n), j), bits));
                inside = raw >= key[2 * static_cast<size_t>(j)] && raw <= key[2 * static_cast<size_t>(j) + 1];
            }
            if (inside)
                alpha[static_cast<size_t>(y * w + x)] = 0;
        }
    }
    return alpha;
}

// JPEG 2000 data under /SMaskInData whose codestream marks no alpha channel
// and names no colour space: a fourth component beside an RGB space, or
// beside none, is the opacity.
DecodeInfo withAlphaInData(DecodeInfo info, int smaskInData, const ColorConverter *dictionarySpace)
{
    const int colour = dictionarySpace != nullptr ? dictionarySpace->inputCount() : 3;
    if (smaskInData != 0 && !info.alphaFollows && info.components == 4 && colour == 3) {
        info.components = 3;
        info.alphaFollows = true;
    }
    return info;
}

// Data that carries an alpha sample after each pixel's components (JPEG
// 2000 read with its own opacity): the components go to colourOnly, which
// in is pointed at, and the alpha samples (high bytes) come back as the
// grid's opacity, top row first.
std::vector<uint8_t> splitAlpha(Samples &in, int64_t w, int64_t h, int components, int bits,
                                std::vector<unsigned char> &colourOnly)
{
    const size_t sampleBytes = bits == 16 ? 2 : 1;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    const size_t pixelBytes = sampleBytes * static_cast<size_t>(components + 1);
    std::vector<uint8_t> alpha(pixels, 255);
    colourOnly.assign(pixels * (pixelBytes - sampleBytes), 0);
    for (size_t p = 0; p < pixels; ++p) {
        const uint64_t at = satMul(p, pixelBytes);
        for (size_t b = 0; b + sampleBytes < pixelBytes; ++b)
            colourOnly[p * (pixelBytes - sampleBytes) + b] = in.at(satAdd(at, b));
        alpha[p] = in.at(satAdd(at, pixelBytes - sampleBytes));
    }
    in = Samples{colourOnly.data(), colourOnly.size()};
    return alpha;
}

// The bytes of source row s of rowBytes each: a view that ends where the
// data ends, so that positions past it still read as 0.
Samples sourceRow(const Samples &in, uint64_t s, uint64_t rowBytes)
{
    const uint64_t start = satMul(s, rowBytes);
    if (start >= in.length)
        return Samples{nullptr, 0};
    return Samples{in.data + start, std::min(rowBytes, in.length - start)};
}

} // namespace

// Everything the conversion decides before it reads a sample.
struct BitmapRowConverter::Plan {
    int64_t w = 0; // the sample grid
    int64_t h = 0;
    int64_t outWidth = 0; // the bitmap
    int64_t outHeight = 0;
    double scale = 1.0;
    bool stencil = false;
    // The data carries an opacity sample after each pixel's components.
    bool alphaFollows = false;
    bool indexed = false;
    bool general = false;
    int32_t bits = 0;
    int sampleComponents = 1;
    int64_t bitsPerPixel = 0;
    int32_t entries = 0;
    std::unique_ptr<ColorConverter> converter;
    RowLayout layout{RowCase::Direct8, 1, 1, 8, false, false};
    GeneralLayout generalLayout{};
    std::vector<RgbQuad> table;
    uint64_t rowBytes = 0;   // of one source row
    uint64_t declared = 0;   // of the whole grid
    uint64_t pixelBytes = 0; // of the whole bitmap
    // Scale 1: output pixel x is source pixel x, so whole rows of samples
    // can be copied straight.
    bool wholeRows = false;

    // Fills a zeroed pixel row from the samples of one source row.
    void fill(const Samples &row, uint8_t *out, uint32_t stride)
    {
        if (general)
            fillGeneralRow(generalLayout, row, out, 0, w, outWidth, scale);
        else if (!(wholeRows && row.data != nullptr && row.length >= rowBytes &&
                   fillWholeRow(layout, row.data, out, stride, w)))
            fillRow(layout, row, out, stride, 0, w, outWidth, scale);
    }
};

namespace
{

// Plans the conversion of image's samples as info describes them: the
// colour space, the row case, the colour table and the bitmap's size.
// IMAGETOBITMAP_OK, or the code of the reason it cannot be made; an empty
// bitmap is the bitmap type's refusal, left to Bitmap::create.
int planConversion(ImageSource &image, const DecodeInfo &givenInfo, double scale,
                   BitmapRowConverter::Plan &plan)
{
    // The sample grid comes from the image dictionary, or from the data of a
    // codec that describes its own samples; the placement plays no part in it.
    DecodeInfo info = givenInfo;
    const bool described = info.width > 0 && info.height > 0;
    bool tooLarge = false;
    const int64_t w = described ? int64_t{info.width} : std::max<int32_t>(image.getPixelWidth(), 0);
    const int64_t h = described ? int64_t{info.height} : std::max<int32_t>(image.getPixelHeight(), 0);
    const int64_t outWidth = roundedCount(static_cast<long double>(w) * scale, tooLarge);
    const int64_t outHeight = roundedCount(static_cast<long double>(h) * scale, tooLarge);
    const std::vector<double> &decode = image.getDecode();
    const bool stencil = image.isImageMask();
    // A stencil mask's samples are single bits, whether or not it says so.
    int32_t bits = stencil && image.getBitsPerComponent() == 0 ? 1 : image.getBitsPerComponent();
    if (info.bitsPerComponent != 0)
        bits = info.bitsPerComponent;

    // Colour space.
    std::unique_ptr<ColorConverter> converter;
    if (stencil) {
        converter = ColorConverter::forKind(COLORSPACE_DEVICEGRAY, 0);
    } else {
        converter = image.makeColorConverter();
        if (converter == nullptr) {
            const uint8_t kind = image.getColorSpace();
            if (kind == COLORSPACE_INDEXED)
                converter = ColorConverter::forKind(image.getBaseColorSpace(), image.getBaseComponents());
            else
                converter = ColorConverter::forKind(kind, image.getComponents());
        }
    }
    const bool indexed = !stencil && image.getColorSpace() == COLORSPACE_INDEXED;
    if (!stencil && !indexed)
        info = withAlphaInData(info, image.getSMaskInData(), converter.get());
    // Data whose codec gives another component count than the dictionary's
    // space (or a space the dictionary leaves out) is read as gray, RGB or
    // CMYK by that count.
    if (!stencil && !indexed && info.components != 0 &&
        (converter == nullptr || converter->inputCount() != info.components))
        converter = ColorConverter::forKind(COLORSPACE_ICCBASED, info.components);
    ColorConverter *base = nullptr;
    if (indexed)
        base = converter != nullptr && converter->family() == ColorConverter::Family::Indexed
                   ? converter->base()
                   : converter.get();
    if (converter == nullptr || (indexed && base == nullptr) ||
        (!indexed && converter->family() == ColorConverter::Family::Indexed))
        return IMAGETOBITMAP_UNSUPPORTED;
    const int sampleComponents = indexed ? 1 : converter->inputCount();
    const bool packedDepth = bits == 1 || bits == 2 || bits == 4 || bits == 16;
    if (!(bits == 8 || packedDepth) || (indexed && bits == 16) || sampleComponents > maxComponents)
        return IMAGETOBITMAP_UNSUPPORTED;

    // The device spaces with their default decoding keep their direct row
    // cases; everything else is converted pixel by pixel.
    const ColorConverter::Family family = converter->family();
    const bool inverted = decode.size() >= 2 && decode[0] == 1.0 && decode[1] == 0.0;
    bool general = false;
    int components = 1;
    bool cmyk = false;
    if (indexed) {
        components = base->outputCount();
    } else if (!stencil) {
        cmyk = family == ColorConverter::Family::Cmyk;
        components = converter->outputCount();
        const bool device =
            family == ColorConverter::Family::Gray || family == ColorConverter::Family::Rgb || cmyk;
        const bool oneBitInverted = inverted && bits == 1 && family == ColorConverter::Family::Gray;
        general = !device || (!decodeIsDefault(decode, *converter, sampleComponents) && !oneBitInverted);
    }

    RowLayout layout{RowCase::Direct8, components, cmyk ? 4 : components, bits, cmyk, false};
    int64_t bitsPerPixel = 0;
    if (indexed) {
        layout.rowCase = bits == 8   ? RowCase::Indexed8
                         : bits == 4 ? RowCase::Indexed4
                         : bits == 2 ? RowCase::Indexed2
                                     : RowCase::Indexed1;
        // Two-bit indices are widened to nibbles: bitmaps have no 2-bit depth.
        bitsPerPixel = bits == 2 ? 4 : bits;
    } else if (general) {
        layout.rowCase = RowCase::Expand;
        layout.sourceComponents = sampleComponents;
        bitsPerPixel = 8 * int64_t(components);
    } else if (bits == 8) {
        layout.rowCase = cmyk ? RowCase::Cmyk8 : RowCase::Direct8;
        bitsPerPixel = 8 * int64_t(components);
    } else if (bits == 1 && components == 1) {
        layout.rowCase = RowCase::Direct1;
        // A stencil mask shows its stored bits, a set bit black and a clear
        // bit white, whichever of them paints (its /Decode chooses that);
        // /Decode [1 0] turns gray samples round.
        layout.invert = stencil || inverted;
        bitsPerPixel = 1;
    } else {
        layout.rowCase = RowCase::Expand;
        bitsPerPixel = 8 * int64_t(components);
    }

    // Colour table.
    std::vector<RgbQuad> table;
    int32_t entries = 0;
    if (indexed) {
        int32_t lookupLength = 0;
        const unsigned char *lookup = image.getPalette(lookupLength);
        // Most writers give small lookup tables as strings; their colours are
        // shown too rather than a table with no entries.
        if (lookup == nullptr)
            lookup = image.getPaletteString(lookupLength);
        if (lookup == nullptr && converter->family() == ColorConverter::Family::Indexed &&
            !converter->lookup().empty()) {
            lookup = converter->lookup().data();
            lookupLength = static_cast<int32_t>(converter->lookup().size());
        }
        if (lookup == nullptr || lookupLength <= 0) {
            // No usable lookup: show the indices as gray levels rather than black.
            const auto count = static_cast<int32_t>(1 << bitsPerPixel);
            for (int32_t i = 0; i < count; ++i) {
                const auto level = static_cast<uint8_t>(i * 255 / (count - 1));
                table.push_back({level, level, level, 0});
            }
        } else {
            entries = std::min(lookupLength / base->inputCount(), 256);
            // A colour table has room for as many entries as the depth can index.
            entries = std::min(entries, static_cast<int32_t>(1 << bitsPerPixel));
            const int32_t highest =
                converter->family() == ColorConverter::Family::Indexed ? converter->highestIndex() : -1;
            table = indexedTable(*base, lookup, lookupLength, entries, bits, decode, highest);
        }
    } else {
        table = grayTable(bitsPerPixel);
    }

    // Refuse pixel buffers that are too large outright; large ones that the
    // data could fill only in small part are refused once its size is known.
    if (tooLarge)
        return IMAGETOBITMAP_NO_MEMORY;
    const uint64_t stride = outWidth > 0 && outHeight > 0 ? Bitmap::strideFor(static_cast<int32_t>(outWidth),
                                                                              static_cast<int>(bitsPerPixel))
                                                          : 0;
    plan.pixelBytes = satMul(stride, static_cast<uint64_t>(outHeight));
    if (plan.pixelBytes > Bitmap::maxPixelBytes)
        return IMAGETOBITMAP_NO_MEMORY;

    plan.w = w;
    plan.h = h;
    plan.outWidth = outWidth;
    plan.outHeight = outHeight;
    plan.scale = scale;
    plan.wholeRows = scale == 1.0 && outWidth == w;
    plan.stencil = stencil;
    plan.alphaFollows = info.alphaFollows;
    plan.indexed = indexed;
    plan.general = general;
    plan.bits = bits;
    plan.sampleComponents = sampleComponents;
    plan.bitsPerPixel = bitsPerPixel;
    plan.entries = entries;
    plan.layout = layout;
    plan.generalLayout = GeneralLayout{converter.get(), sampleComponents, bits,
                                       componentMap(decode, *converter, sampleComponents, bits)};
    plan.converter = std::move(converter);
    plan.table = std::move(table);
    const auto uw = static_cast<uint64_t>(w);
    const auto uh = static_cast<uint64_t>(h);
    plan.declared =
        declaredBytes(layout.rowCase, uw, uh, static_cast<uint64_t>(layout.sourceComponents), bits);
    plan.rowBytes =
        declaredBytes(layout.rowCase, uw, 1, static_cast<uint64_t>(layout.sourceComponents), bits);
    return IMAGETOBITMAP_OK;
}

std::unique_ptr<Bitmap> makeBitmap(const BitmapRowConverter::Plan &plan, int64_t rows)
{
    BitmapInfoHeader header;
    header.width = static_cast<int32_t>(plan.outWidth);
    header.height = static_cast<int32_t>(rows);
    header.bitCount = static_cast<uint16_t>(plan.bitsPerPixel);
    header.clrUsed = static_cast<uint32_t>(plan.entries);
    return Bitmap::create(header, plan.table.data(), static_cast<int>(plan.table.size()));
}

} // namespace

std::unique_ptr<Bitmap> imageToBitmap(ImageSource &image, double scale, int *errorSlot)
{
    int32_t dataLength = 0;
    const unsigned char *data = image.getData(dataLength);
    if (data == nullptr)
        return nullptr;
    Samples samples{data, dataLength > 0 ? static_cast<uint64_t>(dataLength) : 0};

    BitmapRowConverter::Plan plan;
    const int code = planConversion(image, image.getDecodeInfo(), scale, plan);
    if (code != IMAGETOBITMAP_OK) {
        report(errorSlot, code);
        return nullptr;
    }
    const int64_t w = plan.w;
    const int64_t h = plan.h;
    const int64_t outWidth = plan.outWidth;
    const int64_t outHeight = plan.outHeight;
    const int32_t bits = plan.bits;
    const int sampleComponents = plan.sampleComponents;
    if (outWidth > 0 && outHeight > 0 && plan.pixelBytes > sparseBitmapBytes &&
        plan.declared / sparseDataFactor > samples.length) {
        report(errorSlot, IMAGETOBITMAP_NO_MEMORY);
        return nullptr;
    }

    // Opacity, and the matte colour a soft mask was premultiplied with; the
    // grid's size has passed the checks above.
    std::vector<double> matte;
    std::vector<uint8_t> alpha;
    const bool gridFits =
        w > 0 && h > 0 && satMul(static_cast<uint64_t>(w), static_cast<uint64_t>(h)) <= Bitmap::maxPixelBytes;
    std::vector<unsigned char> colourOnly;
    // The opacity in the data counts where /SMaskInData says so.
    bool alphaFromData = false;
    if (plan.alphaFollows && gridFits && (bits == 8 || bits == 16)) {
        alpha = splitAlpha(samples, w, h, sampleComponents, bits, colourOnly);
        alphaFromData = image.getSMaskInData() != 0;
        if (!alphaFromData)
            alpha.clear();
    }
    if (!plan.stencil && gridFits) {
        std::vector<uint8_t> fromMask = gridAlpha(image, samples, w, h, sampleComponents, bits, matte);
        if (!fromMask.empty()) {
            alpha = std::move(fromMask);
            alphaFromData = false;
        }
    }
    // Colours premultiplied by the opacity are matted with zero components.
    if (alphaFromData && image.getSMaskInData() == 2)
        matte.assign(static_cast<size_t>(sampleComponents), 0.0);

    std::unique_ptr<Bitmap> bitmap = makeBitmap(plan, outHeight);
    if (bitmap == nullptr) {
        // An empty grid is the bitmap type's refusal; with a valid shape only
        // the allocation can have failed.
        const bool creatable = outWidth > 0 && outHeight > 0;
        report(errorSlot, creatable ? IMAGETOBITMAP_NO_MEMORY : IMAGETOBITMAP_OK);
        return nullptr;
    }

    if (!alpha.empty())
        bitmap->alpha.resize(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight));
    for (int64_t r = 0; r < outHeight; ++r) {
        const uint64_t sr = sourceIndex(r, scale, 0.5L, h);
        const uint64_t s = static_cast<uint64_t>(h - 1) - sr;
        const uint8_t *alphaRow = alpha.empty() ? nullptr : alpha.data() + s * static_cast<uint64_t>(w);
        plan.fill(sourceRow(samples, s, plan.rowBytes), bitmap->storedRow(static_cast<int32_t>(r)),
                  bitmap->stride());
        if (alphaRow != nullptr) {
            uint8_t *out = bitmap->alpha.data() + static_cast<size_t>(r) * static_cast<size_t>(outWidth);
            for (int64_t x = 0; x < outWidth; ++x)
                out[x] = alphaRow[sourceIndex(x, scale, 0.5L, w)];
        }
    }
    if (std::all_of(bitmap->alpha.begin(), bitmap->alpha.end(), [](uint8_t a) { return a == 255; }))
        bitmap->alpha.clear();
    ColorConverter &converter = *plan.converter;
    if (!plan.stencil)
        bitmap->iccProfile = converter.iccProfile();
    if (!bitmap->alpha.empty() && matte.size() >= static_cast<size_t>(sampleComponents) && !plan.indexed) {
        // The matte is given in the image's colour space.
        uint8_t rgb[3] = {0, 0, 0};
        converter.convert(matte.data(), rgb);
        if (converter.outputCount() == 1)
            rgb[1] = rgb[2] = rgb[0];
        bitmap->matte.assign(rgb, rgb + 3);
    }
    report(errorSlot, IMAGETOBITMAP_OK);
    return bitmap;
}

BitmapRowConverter::BitmapRowConverter(std::unique_ptr<Plan> plan) : plan_(std::move(plan)) {}

BitmapRowConverter::~BitmapRowConverter() = default;

std::unique_ptr<BitmapRowConverter> BitmapRowConverter::plan(ImageSource &image, const DecodeInfo &info,
                                                             int *errorSlot)
{
    auto plan = std::make_unique<Plan>();
    const int code = planConversion(image, info, 1.0, *plan);
    report(errorSlot, code);
    if (code != IMAGETOBITMAP_OK || plan->outWidth <= 0 || plan->outHeight <= 0 || plan->alphaFollows)
        return nullptr;
    return std::unique_ptr<BitmapRowConverter>(new BitmapRowConverter(std::move(plan)));
}

int32_t BitmapRowConverter::width() const
{
    return static_cast<int32_t>(plan_->outWidth);
}

int32_t BitmapRowConverter::height() const
{
    return static_cast<int32_t>(plan_->outHeight);
}

int BitmapRowConverter::bitCount() const
{
    return static_cast<int>(plan_->bitsPerPixel);
}

uint64_t BitmapRowConverter::sourceRowBytes() const
{
    return plan_->rowBytes;
}

uint64_t BitmapRowConverter::sourceBytes() const
{
    return plan_->declared;
}

uint64_t BitmapRowConverter::pixelBytes() const
{
    return plan_->pixelBytes;
}

std::vector<uint8_t> BitmapRowConverter::iccProfile() const
{
    return plan_->stencil ? std::vector<uint8_t>() : plan_->converter->iccProfile();
}

bool BitmapRowConverter::rowsAreRgbSamples() const
{
    const Plan &plan = *plan_;
    return !plan.general && !plan.indexed && !plan.stencil && !plan.alphaFollows && plan.wholeRows &&
           plan.layout.rowCase == RowCase::Direct8 && plan.layout.components == 3 && plan.bits == 8 &&
           plan.bitsPerPixel == 24;
}

std::unique_ptr<Bitmap> BitmapRowConverter::makeRows(int32_t rows) const
{
    return makeBitmap(*plan_, rows);
}

void BitmapRowConverter::convertRow(const uint8_t *samples, uint64_t count, uint8_t *out, uint32_t stride)
{
    plan_->fill(Samples{samples, samples != nullptr ? count : 0}, out, stride);
}

void straightenColours(Bitmap &bitmap)
{
    const int depth = bitmap.bitCount();
    const size_t pixels = static_cast<size_t>(bitmap.width()) * static_cast<size_t>(bitmap.height());
    if (bitmap.matte.size() != 3 || bitmap.alpha.size() != pixels ||
        (depth != 24 && depth != 32 && depth != 8))
        return;
    const int step = depth / 8;
    for (int32_t r = 0; r < bitmap.height(); ++r) {
        uint8_t *row = bitmap.storedRow(r);
        const uint8_t *alphaRow =
            bitmap.alpha.data() + static_cast<size_t>(r) * static_cast<size_t>(bitmap.width());
        for (int32_t x = 0; x < bitmap.width(); ++x) {
            const unsigned a = alphaRow[x];
            if (a == 255)
                continue;
            for (int j = 0; j < std::min(step, 3); ++j) {
                // Blue, green, red in the row; the matte is red, green, blue.
                const int m = bitmap.matte[static_cast<size_t>(step == 1 ? 0 : 2 - j)];
                uint8_t &c = row[x * step + j];
                const long v = a == 0 ? m : std::lround(m + (double(c) - m) * 255.0 / a);
                c = static_cast<uint8_t>(std::clamp(v, 0L, 255L));
            }
        }
    }
    bitmap.matte.clear();
}
