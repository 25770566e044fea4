// Inflates raw deflate data without its history, from a bit the first byte
// picks, into one span of input or two, and checks the result against zlib
// behind the same made-up histories. The rest of the first byte picks where
// the input is split and where inflating may stop.
#include "filters/MarkedInflater.h"
#include "fuzz/MarkedCheck.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 1 << 20)
        return 0;
    const unsigned char *raw = data + 1;
    const size_t length = size - 1;
    const unsigned startBit = data[0] & 7;
    // Split at a fraction of the input; stop past the first span or never.
    const size_t split = (data[0] >> 3 & 7) == 0 ? length : length * (data[0] >> 3 & 7) / 8;
    if (split * 8 <= startBit)
        return 0;
    const uint64_t stopBit = (data[0] & 0x40) != 0 ? uint64_t{split} * 8 : UINT64_MAX;
    MarkedInput input;
    input.first = raw;
    input.firstSize = split;
    input.second = raw + split;
    input.secondSize = length - split;
    MarkedBuffer one;
    MarkedBuffer two;
    const std::atomic<bool> cancelled{false};
    constexpr size_t most = size_t(4) << 20;
    const MarkedInflation made = inflateMarked(input, startBit, stopBit, most, one, two, cancelled);
    if (!markedMatchesZlib(raw, length, startBit, made, one, two))
        std::abort();
    return 0;
}
