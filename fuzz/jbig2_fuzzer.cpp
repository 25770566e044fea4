// Feeds arbitrary bytes to the JBIG2 decoder. The first byte says how many of
// the following bytes (times 8) are the globals; the rest is the page data.
#include "filters/Jbig2Decoder.h"
#include "fuzz/DecodedCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t globalsLength = std::min<size_t>(size_t(data[0]) * 8, size - 1);
    const uint8_t *globals = data + 1;
    const uint8_t *page = globals + globalsLength;
    const size_t pageLength = size - 1 - globalsLength;
    // A small memory cap, so that one input cannot take seconds of decoding.
    constexpr size_t memoryCap = size_t(16) << 20;
    DecodedBytes output;
    checkDecoded(decodeJbig2(page, pageLength, globals, globalsLength, fuzzOutputLimit, output, memoryCap),
                 output, fuzzOutputLimit);
    return 0;
}
