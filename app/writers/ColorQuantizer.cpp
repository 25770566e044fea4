/*
 * Reduces a bitmap to 1, 4 or 8 bits with a palette. Unless the caller asks for the gray ramp,
 * gray images keep their levels if these fit, colour images with few enough distinct colours get
 * an exact table, and the rest a median cut palette with error diffusion, or dithered black and
 * white at 1 bit. Each way builds its palette first, has makeIndexed create the output with it,
 * then fills the rows through putIndex; a failed creation comes back as null.
 */
#include "app/writers/ColorQuantizer.h"

#include "app/writers/BitmapConvert.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace
{

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// Depths 1 and 4 OR the index into a byte shared with neighbouring pixels, so a row must start
// zeroed and each pixel be set once. The first pixel takes the high bits: at 4 bits, indices 2 and
// 5 give 0x25.
void putIndex(uint8_t *row, int bitCount, int32_t x, unsigned index)
{
    switch (bitCount) {
    case 1:
        row[x >> 3] |= static_cast<uint8_t>((index & 1u) << (7 - (x & 7)));
        break;
    case 4:
        row[x >> 1] |= static_cast<uint8_t>((x & 1) ? (index & 0x0fu) : (index << 4));
        break;
    default:
        row[x] = static_cast<uint8_t>(index);
        break;
    }
}

std::unique_ptr<Bitmap> makeIndexed(const Bitmap &source, int bitCount, const std::vector<RgbQuad> &palette)
{
    BitmapInfoHeader header = source.header;
    header.bitCount = static_cast<uint16_t>(bitCount);
    header.compression = 0;
    header.clrUsed = static_cast<uint32_t>(palette.size());
    header.clrImportant = 0;
    return Bitmap::create(header, palette.data(), static_cast<int>(palette.size()));
}

int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Error sums are kept in sixteenths; this divides with rounding to nearest.
int sixteenths(int e)
{
    // Division truncates toward zero, so the 8 takes the sign of e: 24 gives 2 and -24 gives -2,
    // without a bias to bright or dark.
    return (e >= 0 ? e + 8 : e - 8) / 16;
}

// Floyd-Steinberg error diffusion over rows, serpentine, in any number of
// channels. next(values, x) picks the table entry for the corrected values and
// returns its index; chosen(index) gives that entry's channel values.
template <int Channels, typename ReadRow, typename Pick, typename Chosen>
void diffuse(Bitmap &out, ReadRow readRow, Pick pick, Chosen chosen)
{
    const int32_t width = out.width();
    // One spare slot at each end takes the error pushed past the image edge, which is then never
    // read; pixel x lives in slot x + 1.
    const size_t slots = (static_cast<size_t>(width) + 2) * Channels;
    std::vector<int> current(slots, 0);
    std::vector<int> next(slots, 0);
    std::vector<uint8_t> input(static_cast<size_t>(width) * Channels);
    for (int32_t y = 0; y < out.height(); ++y) {
        readRow(y, input.data());
        std::fill(next.begin(), next.end(), 0);
        uint8_t *row = out.row(y);
        const bool forward = (y & 1) == 0;
        const int step = forward ? 1 : -1;
        for (int32_t i = 0; i < width; ++i) {
            const int32_t x = forward ? i : width - 1 - i;
            const size_t slot = static_cast<size_t>(x + 1) * Channels;
            std::array<int, Channels> value{};
            // Clamping drops what lies outside 0 to 255, so error cannot pile up without limit
            // over areas the palette cannot reach.
            for (int c = 0; c < Channels; ++c)
                value[c] =
                    clampByte(input[static_cast<size_t>(x) * Channels + c] + sixteenths(current[slot + c]));
            const unsigned index = pick(value);
            putIndex(row, out.bitCount(), x, index);
            const std::array<int, Channels> got = chosen(index);
            // For a right-to-left row the cast of the negative step wraps, and the unsigned
            // addition wraps back, giving the slot to the left.
            const size_t ahead = slot + static_cast<size_t>(step * Channels);
            const size_t behind = slot - static_cast<size_t>(step * Channels);
            for (int c = 0; c < Channels; ++c) {
                // The weights 7, 3, 5 and 1 add up to 16, so in sixteenths the whole error is
                // passed on: 10 becomes 70, 30, 50 and 10.
                const int error = value[c] - got[c];
                current[ahead + c] += error * 7;
                next[behind + c] += error * 3;
                next[slot + c] += error * 5;
                next[ahead + c] += error;
            }
        }
        current.swap(next);
    }
}

// ---- gray images -------------------------------------------------------

std::unique_ptr<Bitmap> reduceGray(const Bitmap &source, int bitCount, bool rampOnly)
{
    const int32_t width = source.width();
    const unsigned entries = 1u << bitCount;
    std::vector<uint8_t> gray(static_cast<size_t>(width));

    std::array<bool, 256> used{};
    unsigned distinct = 0;
    if (!rampOnly) {
        // Counting stops after the row that exceeds the limit; used is then incomplete but no
        // longer needed. At 8 bits the levels always fit.
        for (int32_t y = 0; y < source.height() && distinct <= entries; ++y) {
            readRowGray(source, y, gray.data());
            for (uint8_t level : gray) {
                if (!used[level]) {
                    used[level] = true;
                    ++distinct;
                }
            }
        }
    }

    if (!rampOnly && distinct <= entries) {
        // The levels fit: keep each exactly, in ascending order.
        std::vector<RgbQuad> palette;
        std::array<uint8_t, 256> indexOf{};
        for (unsigned level = 0; level < 256; ++level) {
            if (used[level]) {
                indexOf[level] = static_cast<uint8_t>(palette.size());
                const auto l = static_cast<uint8_t>(level);
                palette.push_back(RgbQuad{l, l, l, 0});
            }
        }
        auto out = makeIndexed(source, bitCount, palette);
        if (!out)
            return nullptr;
        for (int32_t y = 0; y < source.height(); ++y) {
            readRowGray(source, y, gray.data());
            uint8_t *row = out->row(y);
            for (int32_t x = 0; x < width; ++x)
                putIndex(row, bitCount, x, indexOf[gray[x]]);
        }
        return out;
    }

    const std::vector<RgbQuad> palette = grayRamp(bitCount);
    auto out = makeIndexed(source, bitCount, palette);
    if (!out)
        return nullptr;
    const int top = static_cast<int>(entries) - 1;
    // The pick is v * top / 255 rounded to the nearest entry: with top = 15, level 8 gives 247 /
    // 255 = 0 and level 9 gives 262 / 255 = 1. At 8 bits every level maps to itself, so no error
    // is left to spread.
    diffuse<1>(
        *out, [&](int32_t y, uint8_t *row) { readRowGray(source, y, row); },
        [&](const std::array<int, 1> &v) { return static_cast<unsigned>((v[0] * top + 127) / 255); },
        [&](unsigned index) { return std::array<int, 1>{palette[index].red}; });
    return out;
}

// ---- colour images: exact tables ---------------------------------------

// A small open-addressing set of colours that gives up past a limit.
class ColourSet
{
  public:
    // The 4096 slots far exceed the limit of at most 256 that reduceColours passes, so a probe
    // always meets a free slot and find ends.
    explicit ColourSet(unsigned limit) : limit_(limit), keys_(4096, empty), indices_(4096, 0) {}

    // Adds key; false once more than limit colours were seen.
    bool add(uint32_t key)
    {
        size_t slot = find(key);
        if (keys_[slot] == key)
            return true;
        // The test follows the lookup, so known colours still pass when the set is full.
        if (count_ == limit_)
            return false;
        keys_[slot] = key;
        ++count_;
        return true;
    }
    uint16_t indexOf(uint32_t key) const { return indices_[find(key)]; }
    void setIndex(uint32_t key, uint16_t index) { indices_[find(key)] = index; }

    std::vector<uint32_t> keys() const
    {
        std::vector<uint32_t> all;
        for (uint32_t k : keys_) {
            if (k != empty)
                all.push_back(k);
        }
        // Sorted so that the palette order depends on the colours alone, not on hash positions.
        std::sort(all.begin(), all.end());
        return all;
    }

  private:
    // Cannot clash with a colour, since keyOf fills only the low 24 bits.
    static constexpr uint32_t empty = 0xffffffffu;
    size_t find(uint32_t key) const
    {
        // The product wraps at 32 bits and its top 12 bits give a slot from 0 to 4095; collisions
        // move on to the next slot, from the last back to the first.
        size_t slot = (key * 2654435761u) >> 20;
        while (keys_[slot] != key && keys_[slot] != empty)
            slot = (slot + 1) & 4095;
        return slot;
    }

    unsigned limit_;
    unsigned count_ = 0;
    std::vector<uint32_t> keys_;
    std::vector<uint16_t> indices_;
};

uint32_t keyOf(const uint8_t *bgr)
{
    return (uint32_t(bgr[2]) << 16) | (uint32_t(bgr[1]) << 8) | bgr[0];
}

std::unique_ptr<Bitmap> reduceExact(const Bitmap &source, int bitCount, ColourSet &colours)
{
    const std::vector<uint32_t> keys = colours.keys();
    std::vector<RgbQuad> palette;
    for (uint32_t k : keys) {
        // The ascending keys get palette positions 0, 1, 2 and so on. Key 0x102030 unpacks to blue
        // 0x30, green 0x20, red 0x10.
        colours.setIndex(k, static_cast<uint16_t>(palette.size()));
        palette.push_back(
            RgbQuad{static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k >> 16), 0});
    }
    auto out = makeIndexed(source, bitCount, palette);
    if (!out)
        return nullptr;
    const int32_t width = source.width();
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * 3);
    for (int32_t y = 0; y < source.height(); ++y) {
        readRowBgr(source, y, bgr.data());
        uint8_t *row = out->row(y);
        for (int32_t x = 0; x < width; ++x)
            putIndex(row, bitCount, x, colours.indexOf(keyOf(&bgr[3 * static_cast<size_t>(x)])));
    }
    return out;
}

// ---- colour images: median cut ------------------------------------------

// One cell of the 5-bit-per-channel histogram, with the sums of the exact
// colours that fell into it.
struct Cell {
    uint32_t count = 0;
    uint64_t sum[3] = {0, 0, 0};
    // count must not be zero; reduceDithered drops empty cells first. Pixels with red 200 and 206
    // can share a cell (both are 25 after >> 3), and their mean is 203.
    double mean(int c) const { return static_cast<double>(sum[c]) / count; }
};

struct Box {
    size_t begin = 0;
    size_t end = 0;
    uint64_t count = 0;
    double error = 0; // population-weighted squared spread of the box
    int axis = 0;     // channel of greatest spread
};

void measure(Box &box, const std::vector<Cell> &cells)
{
    double total[3] = {0, 0, 0};
    double squares[3] = {0, 0, 0};
    box.count = 0;
    for (size_t i = box.begin; i < box.end; ++i) {
        const Cell &cell = cells[i];
        box.count += cell.count;
        for (int c = 0; c < 3; ++c) {
            const double m = cell.mean(c);
            total[c] += m * cell.count;
            squares[c] += m * m * cell.count;
        }
    }
    box.error = 0;
    double widest = -1;
    for (int c = 0; c < 3; ++c) {
        // Sum of squares minus squared sum over count, the squared distance from the box mean: one
        // pixel each at 10 and 20 gives 500 - 900 / 2 = 50.
        const double spread = squares[c] - total[c] * total[c] / static_cast<double>(box.count);
        box.error += spread;
        if (spread > widest) {
            widest = spread;
            box.axis = c;
        }
    }
    if (box.end - box.begin < 2)
        box.error = -1; // one cell: nothing to split
}

// cells must not be empty, as each box divides by its population. The function sorts its own copy
// of them while splitting.
std::vector<RgbQuad> medianCut(std::vector<Cell> cells, unsigned entries)
{
    std::vector<Box> boxes;
    Box all;
    all.end = cells.size();
    measure(all, cells);
    boxes.push_back(all);
    while (boxes.size() < entries) {
        size_t pick = 0;
        for (size_t i = 1; i < boxes.size(); ++i) {
            if (boxes[i].error > boxes[pick].error)
                pick = i;
        }
        Box &box = boxes[pick];
        // The worst box is not worth splitting, so neither are the others. The palette then stays
        // shorter than entries, for example one entry when all colours share a single cell.
        if (box.error <= 0)
            break;
        const int axis = box.axis;
        // Only the range of this box is reordered, so the ranges of the other boxes stay valid.
        std::sort(cells.begin() + static_cast<std::ptrdiff_t>(box.begin),
                  cells.begin() + static_cast<std::ptrdiff_t>(box.end),
                  [axis](const Cell &a, const Cell &b) { return a.mean(axis) < b.mean(axis); });
        // Split where half the population lies on each side, keeping both
        // halves non-empty.
        uint64_t running = 0;
        size_t cut = box.begin + 1;
        for (size_t i = box.begin; i + 1 < box.end; ++i) {
            // Counts 5, 3, 2 cut after the first cell (10 >= 10); counts 1, 1, 8 never reach half
            // and cut before the last.
            running += cells[i].count;
            cut = i + 1;
            if (2 * running >= box.count)
                break;
        }
        Box upper;
        upper.begin = cut;
        upper.end = box.end;
        box.end = cut;
        measure(box, cells);
        measure(upper, cells);
        // May move the boxes in memory, so the reference box must not be used after this.
        boxes.push_back(upper);
    }

    std::vector<RgbQuad> palette;
    for (const Box &box : boxes) {
        uint64_t sum[3] = {0, 0, 0};
        for (size_t i = box.begin; i < box.end; ++i) {
            for (int c = 0; c < 3; ++c)
                sum[c] += cells[i].sum[c];
        }
        const uint64_t n = box.count;
        // Channels are held red, green, blue.
        palette.push_back(RgbQuad{static_cast<uint8_t>((sum[2] + n / 2) / n),
                                  static_cast<uint8_t>((sum[1] + n / 2) / n),
                                  static_cast<uint8_t>((sum[0] + n / 2) / n), 0});
    }
    return palette;
}

std::unique_ptr<Bitmap> reduceDithered(const Bitmap &source, int bitCount)
{
    const int32_t width = source.width();
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * 3);

    std::vector<Cell> histogram(32768);
    for (int32_t y = 0; y < source.height(); ++y) {
        readRowBgr(source, y, bgr.data());
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t *p = &bgr[3 * static_cast<size_t>(x)];
            Cell &cell = histogram[((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3)];
            ++cell.count;
            cell.sum[0] += p[2];
            cell.sum[1] += p[1];
            cell.sum[2] += p[0];
        }
    }
    std::vector<Cell> cells;
    for (const Cell &cell : histogram) {
        if (cell.count != 0)
            cells.push_back(cell);
    }
    const std::vector<RgbQuad> palette = medianCut(std::move(cells), 1u << bitCount);
    auto out = makeIndexed(source, bitCount, palette);
    if (!out)
        return nullptr;

    // Nearest entry per 6-bit cell, found on first use.
    std::vector<int16_t> nearest(size_t(1) << 18, -1);
    auto pick = [&](const std::array<int, 3> &v) -> unsigned {
        // Six bits a channel. Values 128 to 131 share a cell, and the search uses 130 for all of
        // them, so the entry can differ slightly from the true nearest; diffuse still takes the
        // error from the exact value.
        const size_t cell = (size_t(v[0] >> 2) << 12) | (size_t(v[1] >> 2) << 6) | size_t(v[2] >> 2);
        if (nearest[cell] < 0) {
            const int r = (v[0] & ~3) + 2;
            const int g = (v[1] & ~3) + 2;
            const int b = (v[2] & ~3) + 2;
            int best = 0;
            int bestDistance = 1 << 30;
            for (size_t i = 0; i < palette.size(); ++i) {
                const int dr = r - palette[i].red;
                const int dg = g - palette[i].green;
                const int db = b - palette[i].blue;
                const int d = dr * dr + dg * dg + db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = static_cast<int>(i);
                }
            }
            nearest[cell] = static_cast<int16_t>(best);
        }
        return static_cast<unsigned>(nearest[cell]);
    };
    diffuse<3>(
        *out,
        [&](int32_t y, uint8_t *rgb) {
            readRowBgr(source, y, bgr.data());
            for (int32_t x = 0; x < width; ++x) {
                rgb[3 * x] = bgr[3 * x + 2];
                rgb[3 * x + 1] = bgr[3 * x + 1];
                rgb[3 * x + 2] = bgr[3 * x];
            }
        },
        pick,
        [&](unsigned index) {
            return std::array<int, 3>{palette[index].red, palette[index].green, palette[index].blue};
        });
    return out;
}

} // namespace

std::unique_ptr<Bitmap> reduceColours(const Bitmap &bitmap, int bitCount, PaletteChoice choice)
{
    if ((bitCount != 1 && bitCount != 4 && bitCount != 8) || !isReadableBitmap(bitmap))
        return nullptr;
    if (choice == PaletteChoice::GrayRamp)
        return reduceGray(bitmap, bitCount, true);
    // Tested before colours are collected, so a gray image keeps to gray entries even when
    // dithered.
    if (isGrayImage(bitmap))
        return reduceGray(bitmap, bitCount, false);

    ColourSet colours(1u << bitCount);
    const int32_t width = bitmap.width();
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * 3);
    bool fits = true;
    for (int32_t y = 0; y < bitmap.height() && fits; ++y) {
        readRowBgr(bitmap, y, bgr.data());
        // No key has this value, so the first pixel of a row is always looked up; the rest of a
        // run of one colour then skips the hash lookup.
        uint32_t last = 0xffffffffu;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t key = keyOf(&bgr[3 * static_cast<size_t>(x)]);
            if (key == last)
                continue;
            last = key;
            if (!colours.add(key)) {
                fits = false;
                break;
            }
        }
    }
    if (fits)
        return reduceExact(bitmap, bitCount, colours);
    // Two colours picked from a colour image (often purple and green for a
    // photograph) show it worse than black and white.
    if (bitCount == 1)
        return reduceGray(bitmap, 1, true);
    return reduceDithered(bitmap, bitCount);
}
