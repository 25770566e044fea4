// Feeds arbitrary bytes to the JPEG decoder, with each colour transform, and
// to the DCT filter under a short output limit.
#include "filters/Filter.h"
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
    if (!ok)
        return 0;
    for (const int transform : {0, 1}) {
        checkDecoded(decodeJpeg(data, size, transform, fuzzOutputLimit, output, maxPixels), output,
                     fuzzOutputLimit);
    }
    checkDecoded(dctDecode(nullptr, data, size, 100, output), output, 100);
    return 0;
}
