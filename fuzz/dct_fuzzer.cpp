// Feeds arbitrary bytes to the JPEG decoder and the DCT filter.
#include "filters/BitmapRegistry.h"
#include "filters/Dctdecodelead.h"
#include "filters/DdbMarker.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    // Small images only, so that one input cannot take seconds of decoding.
    if (decodeJpeg(data, size, uint64_t(1) << 20) == nullptr)
        return 0;
    FilterBuffer output;
    int32_t outputLength = 0;
    if (dctDecode(data, static_cast<int32_t>(size), output, outputLength) && outputLength == DdbMarker) {
        BitmapHandle handle = 0;
        std::memcpy(&handle, output.get(), sizeof handle);
        BitmapRegistry::release(handle);
    }
    return 0;
}
