// Feeds arbitrary bytes to the JPEG 2000 decoder, whole and under a short
// output limit.
#include "filters/JpxDecoder.h"
#include "fuzz/DecodedCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Small images only, so that one input cannot take seconds of decoding.
    constexpr uint64_t maxSamples = uint64_t(1) << 22;
    DecodedBytes output;
    const bool ok = decodeJpx(data, size, fuzzOutputLimit, output, maxSamples);
    checkDecoded(ok, output, fuzzOutputLimit);
    if (ok)
        checkDecoded(decodeJpx(data, size, 100, output, maxSamples), output, 100);
    return 0;
}
