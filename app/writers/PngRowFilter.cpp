/*
 * Turns one raw PNG row into a filter-type byte plus the differences from neighbouring bytes,
 * which compress better than the samples themselves. The first overload applies one given filter.
 * The second maps a choice to that filter, or in adaptive mode runs all five and ranks the results
 * with the cost function. Neighbours are read from the unfiltered rows, so the caller has to keep
 * the previous row as it was before filtering.
 */
#include "app/writers/PngRowFilter.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{

// Predicts a byte from left (a), above (b) and above-left (c), taking whichever lies nearest to a
// + b - c. Ties go to a, then b, then c, an order the decoder relies on to rebuild the same value.
// With a = 50, b = 80, c = 60 the estimate is 70, the distances are 20, 10 and 10, and b wins.
inline uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Sum of the filtered bytes read as signed values, the measure by which the
// adaptive choice compares filters.
uint64_t cost(const uint8_t *filtered, size_t size)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        const int v = filtered[i];
        // Differences wrap modulo 256, so 255 stands for -1 and costs 1, while 128 costs the
        // maximum of 128.
        sum += static_cast<uint64_t>(v < 128 ? v : 256 - v);
    }
    return sum;
}

} // namespace

void filterPngRow(PngFilter filter, const uint8_t *row, const uint8_t *previous, size_t size,
                  size_t bytesPerPixel, uint8_t *out)
{
    out[0] = static_cast<uint8_t>(filter);
    uint8_t *o = out + 1;
    // Capped at size so that the first-pixel copies and loops below stay inside a row shorter than
    // one pixel.
    const size_t bpp = bytesPerPixel < size ? bytesPerPixel : size;
    switch (filter) {
    case PngFilter::None:
        std::memcpy(o, row, size);
        return;
    case PngFilter::Sub:
        std::memcpy(o, row, bpp);
        // The cast keeps the low eight bits: 3 - 5 is stored as 254, and a decoder adding 5 modulo
        // 256 gets 3 back.
        for (size_t i = bpp; i < size; ++i)
            o[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
        return;
    case PngFilter::Up:
        if (previous == nullptr) {
            std::memcpy(o, row, size);
            return;
        }
        for (size_t i = 0; i < size; ++i)
            o[i] = static_cast<uint8_t>(row[i] - previous[i]);
        return;
    case PngFilter::Average:
        for (size_t i = 0; i < size; ++i) {
            const unsigned left = i >= bpp ? row[i - bpp] : 0;
            const unsigned up = previous != nullptr ? previous[i] : 0;
            // The sum is held in an unsigned int, so 255 + 255 halves to 255 instead of losing its
            // carry.
            o[i] = static_cast<uint8_t>(row[i] - ((left + up) >> 1));
        }
        return;
    case PngFilter::Paeth:
        if (previous == nullptr) {
            // Above and above-left are zero: Paeth picks the left byte.
            std::memcpy(o, row, bpp);
            for (size_t i = bpp; i < size; ++i)
                o[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
            return;
        }
        // The first pixel has nothing to its left, so the Paeth prediction reduces to the byte
        // above.
        for (size_t i = 0; i < bpp; ++i)
            o[i] = static_cast<uint8_t>(row[i] - previous[i]);
        for (size_t i = bpp; i < size; ++i)
            o[i] = static_cast<uint8_t>(row[i] - paeth(row[i - bpp], previous[i], previous[i - bpp]));
        return;
    }
}

void filterPngRow(PngFilterChoice choice, const uint8_t *row, const uint8_t *previous, size_t size,
                  size_t bytesPerPixel, uint8_t *out, uint8_t *scratch)
{
    switch (choice) {
    case PngFilterChoice::None:
        filterPngRow(PngFilter::None, row, previous, size, bytesPerPixel, out);
        return;
    case PngFilterChoice::Sub:
        filterPngRow(PngFilter::Sub, row, previous, size, bytesPerPixel, out);
        return;
    case PngFilterChoice::Up:
        filterPngRow(PngFilter::Up, row, previous, size, bytesPerPixel, out);
        return;
    case PngFilterChoice::Average:
        filterPngRow(PngFilter::Average, row, previous, size, bytesPerPixel, out);
        return;
    case PngFilterChoice::Paeth:
        filterPngRow(PngFilter::Paeth, row, previous, size, bytesPerPixel, out);
        return;
    case PngFilterChoice::Adaptive:
        break;
    }
    // The best so far is kept in out; each other try goes to scratch and
    // the two swap roles when the try wins.
    uint8_t *best = out;
    uint8_t *trial = scratch;
    filterPngRow(PngFilter::None, row, previous, size, bytesPerPixel, best);
    // The type byte is skipped, so a filter's number does not weigh in its cost.
    uint64_t bestCost = cost(best + 1, size);
    for (PngFilter f : {PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth}) {
        filterPngRow(f, row, previous, size, bytesPerPixel, trial);
        const uint64_t c = cost(trial + 1, size);
        // A tie keeps the earlier filter, so a row of zeros stays with None.
        if (c < bestCost) {
            bestCost = c;
            std::swap(best, trial);
        }
    }
    // After an odd number of wins the best row sits in scratch and has to be copied, type byte
    // included.
    if (best != out)
        std::memcpy(out, best, size + 1);
}
