#include "filters/Predictor.h"

#include "pdf/CheckedMath.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace
{

// Most colour components a row may interleave (DeviceN has up to 32).
constexpr uint32_t maxColors = 32;

// A numeric parameter: fallback when absent or not a number; empty when it
// is a number no integer of 32 bits holds.
std::optional<int64_t> integerParameter(const PDFXDictionary *params, const char *key, int64_t fallback)
{
    const PDFXObject *value = params != nullptr ? params->lookup(key) : nullptr;
    if (value == nullptr || value->type != PDFX_NUMBER)
        return fallback;
    const std::optional<int32_t> number = checkedFromNumber<int32_t>(value->getNumber());
    if (!number)
        return std::nullopt;
    return *number;
}

unsigned char paeth(unsigned char left, unsigned char up, unsigned char upLeft)
{
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - up);
    const int pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc)
        return left;
    return pb <= pc ? up : upLeft;
}

// Undoes one PNG row in place: row holds the filtered bytes, previous the
// decoded row above (null for the first row).
void unfilterPng(unsigned tag, unsigned char *row, const unsigned char *previous, size_t count, size_t bpp)
{
    switch (tag) {
    case 1: // Sub
        for (size_t i = bpp; i < count; ++i)
            row[i] = static_cast<unsigned char>(row[i] + row[i - bpp]);
        break;
    case 2: // Up
        if (previous != nullptr) {
            for (size_t i = 0; i < count; ++i)
                row[i] = static_cast<unsigned char>(row[i] + previous[i]);
        }
        break;
    case 3: // Average
        for (size_t i = 0; i < count; ++i) {
            const unsigned left = i >= bpp ? row[i - bpp] : 0;
            const unsigned up = previous != nullptr ? previous[i] : 0;
            row[i] = static_cast<unsigned char>(row[i] + (left + up) / 2);
        }
        break;
    case 4: // Paeth
        for (size_t i = 0; i < count; ++i) {
            const unsigned char left = i >= bpp ? row[i - bpp] : 0;
            const unsigned char up = previous != nullptr ? previous[i] : 0;
            const unsigned char upLeft = previous != nullptr && i >= bpp ? previous[i - bpp] : 0;
            row[i] = static_cast<unsigned char>(row[i] + paeth(left, up, upLeft));
        }
        break;
    default: // 0 None; an unknown type is read as None too
        break;
    }
}

// Undoes TIFF's horizontal differencing on one row in place: each component
// is stored as its difference from the same component of the pixel before.
void undifferenceTiff(unsigned char *row, size_t count, uint32_t colors, uint32_t bits, uint32_t columns)
{
    if (bits == 8) {
        for (size_t i = colors; i < count; ++i)
            row[i] = static_cast<unsigned char>(row[i] + row[i - colors]);
        return;
    }
    if (bits == 16) {
        const size_t step = size_t(colors) * 2;
        for (size_t i = step; i + 1 < count; i += 2) {
            const unsigned sum =
                ((unsigned(row[i]) << 8) | row[i + 1]) + ((unsigned(row[i - step]) << 8) | row[i - step + 1]);
            row[i] = static_cast<unsigned char>(sum >> 8);
            row[i + 1] = static_cast<unsigned char>(sum);
        }
        return;
    }
    // 1, 2 or 4 bits: components packed from the most significant bit down.
    const unsigned mask = (1u << bits) - 1;
    const size_t samples = std::min<size_t>(size_t(columns) * colors, count * 8 / bits);
    for (size_t s = colors; s < samples; ++s) {
        const size_t bit = s * bits;
        const size_t before = (s - colors) * bits;
        const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
        const unsigned shiftBefore = 8 - bits - static_cast<unsigned>(before % 8);
        const unsigned value = (row[bit / 8] >> shift) & mask;
        const unsigned left = (row[before / 8] >> shiftBefore) & mask;
        const unsigned sum = (value + left) & mask;
        row[bit / 8] = static_cast<unsigned char>((row[bit / 8] & ~(mask << shift)) | (sum << shift));
    }
}

} // namespace

bool Predictor::read(const PDFXDictionary *params)
{
    kind = Kind::none;
    const std::optional<int64_t> predictor = integerParameter(params, "/Predictor", 1);
    if (!predictor)
        return false;
    if (*predictor == 2)
        kind = Kind::tiff;
    else if (*predictor >= 10 && *predictor <= 15)
        kind = Kind::png;
    else
        return true;

    const std::optional<int64_t> colorCount = integerParameter(params, "/Colors", 1);
    const std::optional<int64_t> bits = integerParameter(params, "/BitsPerComponent", 8);
    const std::optional<int64_t> columnCount = integerParameter(params, "/Columns", 1);
    if (!colorCount || !bits || !columnCount || *colorCount < 1 || *colorCount > maxColors ||
        *columnCount < 1)
        return false;
    if (*bits != 1 && *bits != 2 && *bits != 4 && *bits != 8 && *bits != 16)
        return false;
    colors = static_cast<uint32_t>(*colorCount);
    bitsPerComponent = static_cast<uint32_t>(*bits);
    columns = static_cast<uint32_t>(*columnCount);

    uint64_t rowBits = 0;
    if (!checkedMultiply(uint64_t(columns) * colors, bitsPerComponent, rowBits))
        return false;
    const uint64_t bytes = (rowBits + 7) / 8;
    if (bytes > maxRowBytes)
        return false;
    rowSize = static_cast<size_t>(bytes);
    pixelBytes = std::max<size_t>(1, (size_t(colors) * bitsPerComponent + 7) / 8);
    return true;
}

size_t Predictor::inputLimitFor(size_t outputLimit) const
{
    if (kind != Kind::png)
        return outputLimit;
    // Whole rows, each with its filter byte.
    const size_t rows = outputLimit / rowSize + (outputLimit % rowSize != 0 ? 1 : 0);
    return checkedProduct<size_t>(rows, rowSize + 1).value_or(SIZE_MAX);
}

void Predictor::undoRow(unsigned char *row, size_t count, unsigned tag, const unsigned char *previous) const
{
    if (kind == Kind::tiff)
        undifferenceTiff(row, count, colors, bitsPerComponent, columns);
    else if (kind == Kind::png)
        unfilterPng(tag, row, previous, count, pixelBytes);
}

void Predictor::undo(DecodedBytes &bytes, size_t outputLimit) const
{
    unsigned char *data = bytes.data.get();
    const size_t length = data != nullptr ? bytes.length : 0;
    if (kind == Kind::tiff) {
        const size_t kept = std::min(length, outputLimit);
        for (size_t at = 0; at < kept; at += rowSize)
            undoRow(data + at, std::min(rowSize, kept - at), 0, nullptr);
        if (length > kept)
            bytes.truncated = true;
        bytes.length = kept;
        return;
    }
    if (kind != Kind::png)
        return;

    // Rows move down over the filter bytes as they are undone: row i goes to
    // i * rowSize from i * (rowSize + 1) + 1, never past its own filter byte
    // or the row above it.
    const size_t stride = rowSize + 1;
    size_t out = 0;
    for (size_t at = 0; at < length; at += stride) {
        if (out >= outputLimit) {
            bytes.truncated = true;
            break;
        }
        const unsigned tag = data[at];
        const size_t count = std::min(rowSize, length - at - 1);
        const size_t kept = std::min(count, outputLimit - out);
        std::memmove(data + out, data + at + 1, kept);
        undoRow(data + out, kept, tag, out > 0 ? data + out - rowSize : nullptr);
        out += kept;
        if (kept < count)
            bytes.truncated = true;
    }
    bytes.length = out;
}
