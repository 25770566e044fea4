// Shared by the decoder fuzz targets: the output limit they decode under and
// the check of what a decoder handed back.
#pragma once

#include "pdf/StreamDecoder.h"

#include <cstddef>
#include <cstdlib>

// Large enough for every seed, small enough that one input cannot take
// seconds or exhaust the fuzzer's memory.
constexpr size_t fuzzOutputLimit = size_t(64) << 20;

// Touches every byte reported, so that a length beyond the buffer shows, and
// stops on a result that breaks the filter contract.
inline void checkDecoded(bool ok, const DecodedBytes &output, size_t limit)
{
    if (!ok) {
        if (output.data != nullptr || output.length != 0)
            std::abort();
        return;
    }
    if (output.data == nullptr || output.length > limit)
        std::abort();
    volatile unsigned char sink = 0;
    for (size_t i = 0; i < output.length; ++i)
        sink = sink ^ output.data[i];
}
