// Feeds arbitrary bytes to lzwDecode.
#include "filters/Filter.h"

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    FilterBuffer output;
    int32_t outputLength = 0;
    if (lzwDecode(data, static_cast<int32_t>(size), output, outputLength)) {
        // Touch every byte reported, so a length beyond the buffer shows.
        volatile unsigned char sink = 0;
        for (int32_t i = 0; i < outputLength; ++i)
            sink = sink ^ output[i];
    }
    return 0;
}
