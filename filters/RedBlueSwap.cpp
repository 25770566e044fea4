#include "filters/RedBlueSwap.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{

void swapBytewise(const uint8_t *in, uint8_t *out, size_t pixels)
{
    for (size_t x = 0; x < pixels; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
    }
}

#if defined(__x86_64__) || defined(__i386__)

// Five pixels per 16-byte shuffle; each store's last byte is written again
// by the next one, and the pixels of the last 16 bytes go one at a time.
__attribute__((target("ssse3"))) void swapShuffled(const uint8_t *in, uint8_t *out, size_t pixels)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    size_t x = 0;
    for (; 3 * x + 16 <= 3 * pixels; x += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 3 * x), _mm_shuffle_epi8(v, order));
    }
    swapBytewise(in + 3 * x, out + 3 * x, pixels - x);
}

#endif

} // namespace

void swapRedAndBlue(const uint8_t *in, uint8_t *out, size_t pixels)
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool shuffles = __builtin_cpu_supports("ssse3") != 0;
    if (shuffles) {
        swapShuffled(in, out, pixels);
        return;
    }
#endif
    swapBytewise(in, out, pixels);
}
