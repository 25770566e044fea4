// Decodes data through a chain of filters named by the input. The first byte
// gives the number of filters (low two bits plus one); each following byte
// picks one name, and the rest is the data, passed through the filters in turn
// as a stream's decoding does.
#include "filters/FilterDecoder.h"
#include "filters/JpegDecoder.h"
#include "fuzz/DecodedCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

const char *const filterNames[] = {
    "/ASCIIHexDecode", "/ASCII85Decode", "/FlateDecode", "/RunLengthDecode",
    "/LZWDecode",      "/DCTDecode",     "/Fl",          "/CCITTFaxDecode",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    const size_t count = (data[0] & 3u) + 1;
    if (size < 1 + count)
        return 0;
    const uint8_t *picks = data + 1;
    DecodedBytes held;
    held.length = size - 1 - count;
    held.data = ByteBuffer::copyOf(data + 1 + count, held.length);

    const FilterDecoder decoder(fuzzOutputLimit);
    for (size_t i = 0; i < count; ++i) {
        const char *name = filterNames[picks[i] % (sizeof filterNames / sizeof filterNames[0])];
        // Large JPEG images are the DCT fuzzer's business; here they would only
        // make runs slow.
        DecodedBytes probe;
        if (std::strcmp(name, "/DCTDecode") == 0 && held.length > 0 &&
            !decodeJpeg(held.data.get(), held.length, defaultColorTransform, 0, probe, uint64_t(1) << 20))
            break;
        DecodedBytes output;
        const bool ok = decoder.apply(name, nullptr, held.data.get(), held.length, decoder.outputCap, output);
        checkDecoded(ok, output, decoder.outputCap);
        if (!ok)
            break;
        held = std::move(output);
    }
    return 0;
}
