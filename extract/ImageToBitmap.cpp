#include "extract/ImageToBitmap.h"

#include "content/ColorSpaceKind.h"

#include <cmath>
#include <cstring>
#include <limits>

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
    const unsigned mask = (1u << bits) - 1;
    const unsigned value = (in.at(satAdd(rowStart, bit / 8)) >> (8 - bits - bit % 8)) & mask;
    return static_cast<uint8_t>(value * 255 / mask);
}

// The raw index of a packed row of bits-wide samples (bits 1, 2 or 4).
uint8_t packedIndex(const Samples &in, uint64_t rowStart, uint64_t index, int bits)
{
    const uint64_t bit = satMul(index, static_cast<uint64_t>(bits));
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

std::vector<RgbQuad> colourTable(bool indexed, bool cmyk, int components, int64_t bitsPerPixel,
                                 const unsigned char *lookup, int32_t entries)
{
    std::vector<RgbQuad> table;
    if (indexed) {
        if (lookup == nullptr || entries == 0) {
            // No usable lookup: show the indices as gray levels rather than black.
            const int count = 1 << bitsPerPixel;
            for (int i = 0; i < count; ++i) {
                const auto level = static_cast<uint8_t>(i * 255 / (count - 1));
                table.push_back({level, level, level, 0});
            }
            return table;
        }
        table.resize(static_cast<size_t>(entries));
        for (int32_t i = 0; i < entries; ++i) {
            RgbQuad &q = table[static_cast<size_t>(i)];
            if (cmyk) {
                const unsigned char *p = lookup + 4 * static_cast<size_t>(i);
                q.red = subtractive(p[0], p[3]);
                q.green = subtractive(p[1], p[3]);
                q.blue = subtractive(p[2], p[3]);
            } else if (components == 3) {
                const unsigned char *p = lookup + 3 * static_cast<size_t>(i);
                q.red = p[0];
                q.green = p[1];
                q.blue = p[2];
            } else {
                q.red = q.green = q.blue = lookup[i];
            }
        }
        return table;
    }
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

void report(int *errorSlot, int code)
{
    if (errorSlot != nullptr)
        *errorSlot = code;
}

} // namespace

std::unique_ptr<Bitmap> imageToBitmap(ImageSource &image, double scale, int *errorSlot)
{
    int32_t dataLength = 0;
    const unsigned char *data = image.getData(dataLength);
    if (data == nullptr)
        return nullptr;
    const Samples samples{data, dataLength > 0 ? static_cast<uint64_t>(dataLength) : 0};

    // Sample grid and output size.
    constexpr long double perInch = 0.013888888888888888L;
    bool tooLarge = false;
    const int64_t w =
        roundedCount(static_cast<long double>(image.getWidth()) * image.getHRes() * perInch, tooLarge);
    const int64_t h =
        roundedCount(static_cast<long double>(image.getHeight()) * image.getVRes() * perInch, tooLarge);
    const int64_t outWidth = roundedCount(static_cast<long double>(w) * scale, tooLarge);
    const int64_t outHeight = roundedCount(static_cast<long double>(h) * scale, tooLarge);

    // Colour space.
    uint8_t kind = image.getColorSpace();
    const bool indexed = kind == COLORSPACE_INDEXED;
    const unsigned char *lookup = nullptr;
    int32_t lookupLength = 0;
    if (indexed) {
        kind = image.getBaseColorSpace();
        lookup = image.getPalette(lookupLength);
        // Most writers give small lookup tables as strings; their colours are
        // shown too rather than a table with no entries.
        if (lookup == nullptr)
            lookup = image.getPaletteString(lookupLength);
        if (lookup == nullptr || lookupLength < 0)
            lookupLength = 0;
    }
    int components = 0;
    bool cmyk = false;
    if (kind == COLORSPACE_DEVICEGRAY || kind == COLORSPACE_CALGRAY || image.isImageMask()) {
        components = 1;
    } else if (kind == COLORSPACE_ICCBASED) {
        // The profile's component count tells gray, RGB and CMYK samples apart.
        int32_t profileComponents = indexed ? image.getBaseComponents() : image.getComponents();
        if (profileComponents == 0 && !indexed)
            profileComponents = image.getBaseComponents();
        components = profileComponents == 1 ? 1 : 3;
        cmyk = profileComponents == 4;
    } else if (kind == COLORSPACE_DEVICERGB || kind == COLORSPACE_CALRGB) {
        components = 3;
    } else if (kind == COLORSPACE_DEVICECMYK) {
        components = 3;
        cmyk = true;
    } else if (kind == COLORSPACE_DEVICEN) {
        components = 3;
        cmyk = image.getBaseComponents() == 4;
        // The samples are read as if they were of the alternate space; with a
        // different number of colorants they would come out as noise.
        const int32_t colorants = indexed ? 0 : image.getComponents();
        if (colorants != 0 && colorants != (cmyk ? 4 : 3)) {
            report(errorSlot, IMAGETOBITMAP_UNSUPPORTED);
            return nullptr;
        }
    } else {
        report(errorSlot, IMAGETOBITMAP_UNSUPPORTED);
        return nullptr;
    }

    int32_t entries = 0;
    if (indexed) {
        entries = cmyk ? lookupLength / 4 : lookupLength / components;
        if (entries > 256)
            entries = 256;
    }

    const int32_t bits = image.getBitsPerComponent();
    const bool packedDepth = bits == 1 || bits == 2 || bits == 4 || bits == 16;
    RowLayout layout{RowCase::Direct8, components, cmyk ? 4 : components, bits, cmyk, image.isImageMask()};
    int64_t bitsPerPixel = 0;
    if (indexed && (bits == 8 || bits == 4 || bits == 2 || bits == 1)) {
        layout.rowCase = bits == 8   ? RowCase::Indexed8
                         : bits == 4 ? RowCase::Indexed4
                         : bits == 2 ? RowCase::Indexed2
                                     : RowCase::Indexed1;
        // Two-bit indices are widened to nibbles: bitmaps have no 2-bit depth.
        bitsPerPixel = bits == 2 ? 4 : bits;
    } else if (!indexed && bits == 8) {
        layout.rowCase = cmyk ? RowCase::Cmyk8 : RowCase::Direct8;
        bitsPerPixel = 8 * int64_t(components);
    } else if (!indexed && bits == 1 && components == 1) {
        layout.rowCase = RowCase::Direct1;
        bitsPerPixel = 1;
    } else if (!indexed && packedDepth) {
        layout.rowCase = RowCase::Expand;
        bitsPerPixel = 8 * int64_t(components);
    } else {
        report(errorSlot, IMAGETOBITMAP_UNSUPPORTED);
        return nullptr;
    }
    // A colour table has room for as many entries as the depth can index.
    if (entries > (1 << bitsPerPixel))
        entries = static_cast<int32_t>(1 << bitsPerPixel);

    // Refuse pixel buffers that are too large outright, and large ones that
    // the data could fill only in small part.
    if (tooLarge) {
        report(errorSlot, IMAGETOBITMAP_NO_MEMORY);
        return nullptr;
    }
    if (outWidth > 0 && outHeight > 0) {
        const uint64_t stride =
            Bitmap::strideFor(static_cast<int32_t>(outWidth), static_cast<int>(bitsPerPixel));
        const uint64_t pixelBytes = satMul(stride, static_cast<uint64_t>(outHeight));
        const uint64_t declared =
            declaredBytes(layout.rowCase, static_cast<uint64_t>(w), static_cast<uint64_t>(h),
                          static_cast<uint64_t>(layout.sourceComponents), bits);
        if (pixelBytes > Bitmap::maxPixelBytes ||
            (pixelBytes > sparseBitmapBytes && declared / sparseDataFactor > samples.length)) {
            report(errorSlot, IMAGETOBITMAP_NO_MEMORY);
            return nullptr;
        }
    }

    BitmapInfoHeader header;
    header.width = static_cast<int32_t>(outWidth);
    header.height = static_cast<int32_t>(outHeight);
    header.bitCount = static_cast<uint16_t>(bitsPerPixel);
    header.clrUsed = static_cast<uint32_t>(entries);
    const std::vector<RgbQuad> table = colourTable(indexed, cmyk, components, bitsPerPixel, lookup, entries);
    std::unique_ptr<Bitmap> bitmap = Bitmap::create(header, table.data(), static_cast<int>(table.size()));
    if (bitmap == nullptr) {
        // An empty grid is the bitmap type's refusal; with a valid shape only
        // the allocation can have failed.
        const bool creatable = outWidth > 0 && outHeight > 0;
        report(errorSlot, creatable ? IMAGETOBITMAP_NO_MEMORY : IMAGETOBITMAP_OK);
        return nullptr;
    }

    for (int64_t r = 0; r < outHeight; ++r) {
        const uint64_t sr = sourceIndex(r, scale, 0.5L, h);
        const uint64_t s = static_cast<uint64_t>(h - 1) - sr;
        fillRow(layout, samples, bitmap->storedRow(static_cast<int32_t>(r)), bitmap->stride(), s, w, outWidth,
                scale);
    }
    report(errorSlot, IMAGETOBITMAP_OK);
    return bitmap;
}
