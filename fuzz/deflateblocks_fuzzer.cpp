// Walks raw deflate data to its final block, as pieces of PNG data are walked
// before they are joined, and checks a walk that succeeds against zlib: the
// data up to the end found must inflate to exactly the bytes expected and end
// there. The first three bytes give the number of bytes expected; the rest is
// the data.
#include "app/writers/DeflateBlocks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3 || size > 1 << 20)
        return 0;
    const size_t plain = size_t{data[0]} | size_t{data[1]} << 8 | size_t{data[2]} << 16;
    const uint8_t *coded = data + 3;
    const size_t codedSize = size - 3;
    uint64_t finalHeader = 0;
    uint64_t end = 0;
    if (!findFinalBlock(coded, codedSize, plain, finalHeader, end))
        return 0;
    if (finalHeader >= end || end > uint64_t{codedSize} * 8)
        std::abort();
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return 0;
    std::vector<uint8_t> out(plain + 1);
    z.next_in = const_cast<Bytef *>(coded);
    z.avail_in = static_cast<uInt>((end + 7) / 8);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    const bool agrees = result == Z_STREAM_END && z.total_out == plain;
    inflateEnd(&z);
    if (!agrees)
        std::abort();
    return 0;
}
