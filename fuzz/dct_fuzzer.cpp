// Feeds arbitrary bytes to the JPEG decoder, whole and with either colour
// transform under a short output limit.
#include "filters/JpegDecoder.h"
#include "fuzz/DecodedCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Small images only, so that one input cannot take seconds of decoding.
    constexpr uint64_t maxPixels = uint64_t(1) << 20;
    DecodedBytes output;
    const bool ok = decodeJpeg(data, size, defaultColorTransform, fuzzOutputLimit, output, maxPixels);
    checkDecoded(ok, output, fuzzOutputLimit);
    if (!ok || size == 0)
        return 0;
    // Once more with a colour transform the last byte picks, under a short limit.
    const int transform = data[size - 1] & 1;
    checkDecoded(decodeJpeg(data, size, transform, 100, output, maxPixels), output, 100);
    return 0;
}
