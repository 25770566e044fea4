// Decodes data through a chain of filters named by the input. The first byte
// gives the number of filters (low two bits plus one); each following byte
// picks one name, and the rest is the data, passed through the filters in turn
// as a stream's decoding does.
#include "filters/BitmapRegistry.h"
#include "filters/Dctdecodelead.h"
#include "filters/DdbMarker.h"
#include "filters/Filter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{

const char *const filterNames[] = {
    "/ASCIIHexDecode", "/ASCII85Decode", "/FlateDecode", "/RunLengthDecode",
    "/LZWDecode",      "/DCTDecode",     "/Fl",          "/CCITTFaxDecode",
};

void dropBitmap(const FilterBuffer &buffer, int32_t length)
{
    if (length != DdbMarker || buffer == nullptr)
        return;
    BitmapHandle handle = 0;
    std::memcpy(&handle, buffer.get(), sizeof handle);
    BitmapRegistry::release(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    const size_t count = (data[0] & 3u) + 1;
    if (size < 1 + count)
        return 0;
    const uint8_t *picks = data + 1;
    FilterBuffer held(new unsigned char[size]);
    int32_t heldLength = static_cast<int32_t>(size - 1 - count);
    std::memcpy(held.get(), data + 1 + count, static_cast<size_t>(heldLength));

    for (size_t i = 0; i < count; ++i) {
        const char *name = filterNames[picks[i] % (sizeof filterNames / sizeof filterNames[0])];
        // Large JPEG images are the DCT fuzzer's business; here they would only
        // make runs slow.
        if (std::strcmp(name, "/DCTDecode") == 0 && heldLength > 0 &&
            decodeJpeg(held.get(), static_cast<size_t>(heldLength), uint64_t(1) << 20) == nullptr)
            break;
        FilterBuffer output;
        int32_t outputLength = 0;
        if (!applyFilter(name, nullptr, held.get(), heldLength, output, outputLength))
            break;
        dropBitmap(held, heldLength);
        held = std::move(output);
        heldLength = outputLength;
        if (heldLength > 0) {
            volatile unsigned char sink = held[0] ^ held[heldLength - 1];
            (void)sink;
        }
    }
    dropBitmap(held, heldLength);
    return 0;
}
