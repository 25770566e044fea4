#include "app/writers/PngRowFilter.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Every filter is computed 16 bytes at a time where SSE2 is there (every
// x86-64 processor), and the adaptive choice's sums 32 at a time where the
// processor has AVX2: the bytes of a row depend only on the unfiltered row
// and the one above, so all of them can be filtered at once. The first pixel
// of a row (no left neighbour) and the bytes past the last full vector go
// through the same arithmetic one byte at a time.

namespace
{

// Of left, up and upper left, the one nearest left + up - upper left (ties
// in that order).
inline uint8_t paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// A filtered byte read as a signed value, made positive: the adaptive
// choice's measure of how far a byte is from zero.
inline unsigned magnitude(uint8_t v)
{
    return v < 128 ? v : 256u - v;
}

#if defined(__SSE2__)

constexpr size_t lanes = 16;

inline __m128i load(const uint8_t *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

inline void store(uint8_t *p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}

inline __m128i select(__m128i mask, __m128i ifSet, __m128i ifClear)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// (a + b) / 2 rounded down; the instruction rounds up.
inline __m128i averageOf(__m128i a, __m128i b)
{
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

inline __m128i absolute16(__m128i x)
{
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

// The Paeth predictor of eight bytes widened to 16-bit lanes.
inline __m128i paeth16(__m128i a, __m128i b, __m128i c)
{
    const __m128i bc = _mm_sub_epi16(b, c);
    const __m128i ac = _mm_sub_epi16(a, c);
    const __m128i pa = absolute16(bc);
    const __m128i pb = absolute16(ac);
    const __m128i pc = absolute16(_mm_add_epi16(ac, bc));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    return select(notA, select(notB, c, b), a);
}

inline __m128i paethOf(__m128i a, __m128i b, __m128i c)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low =
        paeth16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i high =
        paeth16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    return _mm_packus_epi16(low, high);
}

// Adds the magnitudes of the sixteen bytes of v to the two 64-bit lanes of sum.
inline __m128i addMagnitudes(__m128i sum, __m128i v)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_add_epi64(sum, _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero));
}

inline uint64_t total(__m128i sum)
{
    alignas(16) uint64_t halves[2];
    _mm_store_si128(reinterpret_cast<__m128i *>(halves), sum);
    return halves[0] + halves[1];
}

#else

constexpr size_t lanes = 0;

#endif

struct Costs {
    uint64_t none = 0;
    uint64_t sub = 0;
    uint64_t up = 0;
    uint64_t average = 0;
    uint64_t paeth = 0;
};

#if defined(__SSE2__) && defined(__x86_64__)

#define WIDE __attribute__((target("avx2")))

constexpr size_t wideLanes = 32;

WIDE inline __m256i load32(const uint8_t *p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

WIDE inline __m256i averageOf32(__m256i a, __m256i b)
{
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b),
                           _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1)));
}

WIDE inline __m256i paeth16x16(__m256i a, __m256i b, __m256i c)
{
    const __m256i bc = _mm256_sub_epi16(b, c);
    const __m256i ac = _mm256_sub_epi16(a, c);
    const __m256i pa = _mm256_abs_epi16(bc);
    const __m256i pb = _mm256_abs_epi16(ac);
    const __m256i pc = _mm256_abs_epi16(_mm256_add_epi16(ac, bc));
    const __m256i notA = _mm256_or_si256(_mm256_cmpgt_epi16(pa, pb), _mm256_cmpgt_epi16(pa, pc));
    const __m256i notB = _mm256_cmpgt_epi16(pb, pc);
    return _mm256_blendv_epi8(a, _mm256_blendv_epi8(b, c, notB), notA);
}

// Unpacking and packing work within each 16-byte half alike, so the bytes
// come back in their order.
WIDE inline __m256i paethOf32(__m256i a, __m256i b, __m256i c)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = paeth16x16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero),
                                   _mm256_unpacklo_epi8(c, zero));
    const __m256i high = paeth16x16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero),
                                    _mm256_unpackhi_epi8(c, zero));
    return _mm256_packus_epi16(low, high);
}

WIDE inline __m256i addMagnitudes32(__m256i sum, __m256i v)
{
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_add_epi64(sum, _mm256_sad_epu8(_mm256_min_epu8(v, _mm256_sub_epi8(zero, v)), zero));
}

WIDE inline uint64_t total32(__m256i sum)
{
    alignas(32) uint64_t quarters[4];
    _mm256_store_si256(reinterpret_cast<__m256i *>(quarters), sum);
    return quarters[0] + quarters[1] + quarters[2] + quarters[3];
}

// Adds the five sums of the bytes from i on, 32 at a time while a whole
// vector is left (i at least bpp, a row above); returns where it stopped.
WIDE size_t measureWide(const uint8_t *row, const uint8_t *previous, size_t i, size_t size, size_t bpp,
                        Costs &costs)
{
    __m256i none = _mm256_setzero_si256(), sub = none, up = none, average = none, paethSum = none;
    for (; i + wideLanes <= size; i += wideLanes) {
        const __m256i x = load32(row + i);
        const __m256i a = load32(row + i - bpp);
        const __m256i b = load32(previous + i);
        const __m256i c = load32(previous + i - bpp);
        none = addMagnitudes32(none, x);
        sub = addMagnitudes32(sub, _mm256_sub_epi8(x, a));
        up = addMagnitudes32(up, _mm256_sub_epi8(x, b));
        average = addMagnitudes32(average, _mm256_sub_epi8(x, averageOf32(a, b)));
        paethSum = addMagnitudes32(paethSum, _mm256_sub_epi8(x, paethOf32(a, b, c)));
    }
    costs.none += total32(none);
    costs.sub += total32(sub);
    costs.up += total32(up);
    costs.average += total32(average);
    costs.paeth += total32(paethSum);
    return i;
}

bool hasWideVectors()
{
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    return avx2;
}

#undef WIDE

#endif

// The sum of magnitudes that each filter would give the row. Without a row
// above, Up equals None and Paeth equals Sub, so they are not counted apart.
Costs measure(const uint8_t *row, const uint8_t *previous, size_t size, size_t bpp)
{
    Costs costs;
    const size_t first = bpp < size ? bpp : size;
    for (size_t i = 0; i < first; ++i) {
        const uint8_t x = row[i];
        const uint8_t b = previous != nullptr ? previous[i] : 0;
        costs.none += magnitude(x);
        costs.sub += magnitude(x);
        costs.up += magnitude(static_cast<uint8_t>(x - b));
        costs.average += magnitude(static_cast<uint8_t>(x - (b >> 1)));
        costs.paeth += magnitude(static_cast<uint8_t>(x - b));
    }
    size_t i = first;
    if (previous == nullptr) {
#if defined(__SSE2__)
        __m128i none = _mm_setzero_si128(), sub = none, average = none;
        for (; i + lanes <= size; i += lanes) {
            const __m128i x = load(row + i);
            const __m128i a = load(row + i - bpp);
            none = addMagnitudes(none, x);
            sub = addMagnitudes(sub, _mm_sub_epi8(x, a));
            average = addMagnitudes(average, _mm_sub_epi8(x, averageOf(a, _mm_setzero_si128())));
        }
        costs.none += total(none);
        costs.sub += total(sub);
        costs.average += total(average);
#endif
        for (; i < size; ++i) {
            const uint8_t x = row[i];
            const uint8_t a = row[i - bpp];
            costs.none += magnitude(x);
            costs.sub += magnitude(static_cast<uint8_t>(x - a));
            costs.average += magnitude(static_cast<uint8_t>(x - (a >> 1)));
        }
        costs.up = costs.none;
        costs.paeth = costs.sub;
        return costs;
    }
#if defined(__SSE2__) && defined(__x86_64__)
    if (hasWideVectors())
        i = measureWide(row, previous, i, size, bpp, costs);
#endif
#if defined(__SSE2__)
    __m128i none = _mm_setzero_si128(), sub = none, up = none, average = none, paethSum = none;
    for (; i + lanes <= size; i += lanes) {
        const __m128i x = load(row + i);
        const __m128i a = load(row + i - bpp);
        const __m128i b = load(previous + i);
        const __m128i c = load(previous + i - bpp);
        none = addMagnitudes(none, x);
        sub = addMagnitudes(sub, _mm_sub_epi8(x, a));
        up = addMagnitudes(up, _mm_sub_epi8(x, b));
        average = addMagnitudes(average, _mm_sub_epi8(x, averageOf(a, b)));
        paethSum = addMagnitudes(paethSum, _mm_sub_epi8(x, paethOf(a, b, c)));
    }
    costs.none += total(none);
    costs.sub += total(sub);
    costs.up += total(up);
    costs.average += total(average);
    costs.paeth += total(paethSum);
#endif
    for (; i < size; ++i) {
        const uint8_t x = row[i];
        const uint8_t a = row[i - bpp];
        const uint8_t b = previous[i];
        const uint8_t c = previous[i - bpp];
        costs.none += magnitude(x);
        costs.sub += magnitude(static_cast<uint8_t>(x - a));
        costs.up += magnitude(static_cast<uint8_t>(x - b));
        costs.average += magnitude(static_cast<uint8_t>(x - ((a + b) >> 1)));
        costs.paeth += magnitude(static_cast<uint8_t>(x - paeth(a, b, c)));
    }
    return costs;
}

void subtractLeft(const uint8_t *row, size_t from, size_t size, size_t bpp, uint8_t *o)
{
    size_t i = from;
#if defined(__SSE2__)
    for (; i + lanes <= size; i += lanes)
        store(o + i, _mm_sub_epi8(load(row + i), load(row + i - bpp)));
#endif
    for (; i < size; ++i)
        o[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
}

} // namespace

void filterPngRow(PngFilter filter, const uint8_t *row, const uint8_t *previous, size_t size,
                  size_t bytesPerPixel, uint8_t *out)
{
    out[0] = static_cast<uint8_t>(filter);
    uint8_t *o = out + 1;
    const size_t bpp = bytesPerPixel < size ? bytesPerPixel : size;
    size_t i = bpp;
    switch (filter) {
    case PngFilter::None:
        std::memcpy(o, row, size);
        return;
    case PngFilter::Sub:
        std::memcpy(o, row, bpp);
        subtractLeft(row, bpp, size, bpp, o);
        return;
    case PngFilter::Up:
        if (previous == nullptr) {
            std::memcpy(o, row, size);
            return;
        }
        i = 0;
#if defined(__SSE2__)
        for (; i + lanes <= size; i += lanes)
            store(o + i, _mm_sub_epi8(load(row + i), load(previous + i)));
#endif
        for (; i < size; ++i)
            o[i] = static_cast<uint8_t>(row[i] - previous[i]);
        return;
    case PngFilter::Average:
        if (previous == nullptr) {
            std::memcpy(o, row, bpp);
            for (; i < size; ++i)
                o[i] = static_cast<uint8_t>(row[i] - (row[i - bpp] >> 1));
            return;
        }
        for (size_t k = 0; k < bpp; ++k)
            o[k] = static_cast<uint8_t>(row[k] - (previous[k] >> 1));
#if defined(__SSE2__)
        for (; i + lanes <= size; i += lanes)
            store(o + i, _mm_sub_epi8(load(row + i), averageOf(load(row + i - bpp), load(previous + i))));
#endif
        for (; i < size; ++i)
            o[i] = static_cast<uint8_t>(row[i] - ((row[i - bpp] + previous[i]) >> 1));
        return;
    case PngFilter::Paeth:
        if (previous == nullptr) {
            // Above and above-left are zero: Paeth picks the left byte.
            std::memcpy(o, row, bpp);
            subtractLeft(row, bpp, size, bpp, o);
            return;
        }
        for (size_t k = 0; k < bpp; ++k)
            o[k] = static_cast<uint8_t>(row[k] - previous[k]);
#if defined(__SSE2__)
        for (; i + lanes <= size; i += lanes)
            store(o + i, _mm_sub_epi8(load(row + i), paethOf(load(row + i - bpp), load(previous + i),
                                                             load(previous + i - bpp))));
#endif
        for (; i < size; ++i)
            o[i] = static_cast<uint8_t>(row[i] - paeth(row[i - bpp], previous[i], previous[i - bpp]));
        return;
    }
}

PngFilter choosePngFilter(const uint8_t *row, const uint8_t *previous, size_t size, size_t bytesPerPixel)
{
    const size_t bpp = bytesPerPixel < size ? bytesPerPixel : size;
    const Costs costs = measure(row, previous, size, bpp);
    // The first filter of the smallest cost, in type order.
    PngFilter best = PngFilter::None;
    uint64_t bestCost = costs.none;
    const std::pair<PngFilter, uint64_t> others[] = {{PngFilter::Sub, costs.sub},
                                                     {PngFilter::Up, costs.up},
                                                     {PngFilter::Average, costs.average},
                                                     {PngFilter::Paeth, costs.paeth}};
    for (const auto &[filter, cost] : others) {
        if (cost < bestCost) {
            bestCost = cost;
            best = filter;
        }
    }
    return best;
}

void filterPngRow(PngFilterChoice choice, const uint8_t *row, const uint8_t *previous, size_t size,
                  size_t bytesPerPixel, uint8_t *out)
{
    PngFilter filter = PngFilter::None;
    switch (choice) {
    case PngFilterChoice::None:
        break;
    case PngFilterChoice::Sub:
        filter = PngFilter::Sub;
        break;
    case PngFilterChoice::Up:
        filter = PngFilter::Up;
        break;
    case PngFilterChoice::Average:
        filter = PngFilter::Average;
        break;
    case PngFilterChoice::Paeth:
        filter = PngFilter::Paeth;
        break;
    case PngFilterChoice::Adaptive:
        filter = choosePngFilter(row, previous, size, bytesPerPixel);
        break;
    }
    filterPngRow(filter, row, previous, size, bytesPerPixel, out);
}

void filterPngRows(PngFilterChoice choice, uint8_t *rows, size_t count, const uint8_t *above, size_t size,
                   size_t bytesPerPixel)
{
    const size_t stride = size + 1;
    if (choice == PngFilterChoice::None) {
        for (size_t r = 0; r < count; ++r)
            rows[r * stride] = static_cast<uint8_t>(PngFilter::None);
        return;
    }
    // Each row is filtered from a copy, and that copy is kept as the row
    // above the next once its own bytes are overwritten.
    std::vector<uint8_t> copies(2 * size);
    uint8_t *current = copies.data();
    uint8_t *previous = current + size;
    const uint8_t *up = above;
    for (size_t r = 0; r < count; ++r) {
        uint8_t *slot = rows + r * stride;
        std::memcpy(current, slot + 1, size);
        filterPngRow(choice, current, up, size, bytesPerPixel, slot);
        std::swap(current, previous);
        up = previous;
    }
}
