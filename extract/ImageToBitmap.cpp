#include "extract/ImageToBitmap.h"

#include "content/ColorSpaceKind.h"
#include "filters/BitmapRegistry.h"
#include "filters/DdbMarker.h"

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
    Cmyk8,    // four subtractive bytes per pixel, written as blue, green, red
    Cmyk4,    // 12 bits per pixel: no bitmap can hold it
    Direct8,  // C bytes per pixel, order reversed (RGB to BGR)
    Direct1,  // C bits per pixel, packed rows, inverted
};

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
                const unsigned char *p = lookup + 4 * i;
                q.red = subtractive(p[0], p[3]);
                q.green = subtractive(p[1], p[3]);
                q.blue = subtractive(p[2], p[3]);
            } else if (components == 3) {
                const unsigned char *p = lookup + 3 * i;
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

// Bytes of decoded data that the sample grid declares.
uint64_t declaredBytes(RowCase rowCase, uint64_t w, uint64_t h, uint64_t components)
{
    switch (rowCase) {
    case RowCase::Indexed8:
        return satMul(w, h);
    case RowCase::Indexed4:
        return satMul((w + 1) / 2, h);
    case RowCase::Cmyk8:
        return satMul(satMul(w, 4), h);
    case RowCase::Cmyk4:
        return satMul((satMul(w, 4) + 1) / 2, h);
    case RowCase::Direct8:
        return satMul(satMul(w, components), h);
    case RowCase::Direct1:
        return satMul((w * components + 7) / 8, h);
    }
    return 0;
}

void fillRow(RowCase rowCase, const Samples &in, uint8_t *out, uint32_t stride, uint64_t s, int64_t w,
             int64_t outWidth, int components, double scale)
{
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
    case RowCase::Direct1: {
        const uint64_t start = satMul((uw * uc + 7) / 8, s);
        for (int64_t x = 0; x < outWidth; ++x) {
            const uint64_t sx = sourceIndex(x, scale, 0.5L, w);
            for (int j = 0; j < components; ++j) {
                const uint64_t bit = sx * uc + static_cast<uint64_t>(j);
                const uint64_t t = static_cast<uint64_t>(x) * uc + static_cast<uint64_t>(j);
                if ((in.at(satAdd(start, bit / 8)) & (0x80 >> (bit % 8))) != 0)
                    out[t / 8] |= static_cast<uint8_t>(0x80 >> (t % 8));
            }
        }
        // A set bit is ink: invert so that 0 shows as entry 1 (white).
        for (uint32_t i = 0; i < stride; ++i)
            out[i] = static_cast<uint8_t>(~out[i]);
        break;
    }
    case RowCase::Cmyk4:
        break; // never reached: Bitmap::create refuses 12 bits per pixel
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
    if (dataLength == DdbMarker) {
        BitmapHandle handle = 0;
        std::memcpy(&handle, data, sizeof handle);
        return BitmapRegistry::take(handle);
    }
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
    } else if (kind == COLORSPACE_DEVICERGB || kind == COLORSPACE_CALRGB || kind == COLORSPACE_ICCBASED) {
        components = 3;
    } else if (kind == COLORSPACE_DEVICECMYK) {
        components = 3;
        cmyk = true;
    } else if (kind == COLORSPACE_DEVICEN) {
        components = 3;
        cmyk = image.getBaseComponents() == 4;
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
    RowCase rowCase;
    if (indexed && (bits == 8 || bits == 4))
        rowCase = bits == 8 ? RowCase::Indexed8 : RowCase::Indexed4;
    else if (!indexed && cmyk && (bits == 8 || bits == 4))
        rowCase = bits == 8 ? RowCase::Cmyk8 : RowCase::Cmyk4;
    else if (!indexed && !cmyk && (bits == 8 || bits == 1))
        rowCase = bits == 8 ? RowCase::Direct8 : RowCase::Direct1;
    else {
        report(errorSlot, IMAGETOBITMAP_UNSUPPORTED);
        return nullptr;
    }
    const int64_t bitsPerPixel = indexed ? bits : int64_t(bits) * components;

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
        const uint64_t declared = declaredBytes(rowCase, static_cast<uint64_t>(w), static_cast<uint64_t>(h),
                                                static_cast<uint64_t>(components));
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
        // A refused depth (3 or 12 bits) or an empty grid is the bitmap type's
        // refusal; with a valid shape only the allocation can have failed.
        const bool creatable = bitsPerPixel != 3 && bitsPerPixel != 12 && outWidth > 0 && outHeight > 0;
        report(errorSlot, creatable ? IMAGETOBITMAP_NO_MEMORY : IMAGETOBITMAP_OK);
        return nullptr;
    }

    for (int64_t r = 0; r < outHeight; ++r) {
        const uint64_t sr = sourceIndex(r, scale, 0.5L, h);
        const uint64_t s = static_cast<uint64_t>(h - 1) - sr;
        fillRow(rowCase, samples, bitmap->storedRow(static_cast<int32_t>(r)), bitmap->stride(), s, w,
                outWidth, components, scale);
    }
    report(errorSlot, IMAGETOBITMAP_OK);
    return bitmap;
}
