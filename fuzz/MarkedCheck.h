// Shared by the marked-inflation fuzz target and its unit test: whether what
// inflateMarked gave is what zlib gives. zlib, inflating the same data from
// the same bit behind each of the two made-up histories, must reach a block
// boundary exactly at the end bit reported, with exactly the bytes of each
// output, and its two outputs must agree past the marked part.
#pragma once

#include "filters/MarkedInflater.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

// zlib's output from startBit of data behind the first or second made-up
// history, up to the block boundary at endBit, and whether the data ends
// there; false when zlib does not stop at a boundary there after at most
// most bytes.
inline bool zlibToBoundary(const unsigned char *data, size_t size, uint64_t startBit, uint64_t endBit,
                           bool second, size_t most, std::vector<unsigned char> &out, bool &ended)
{
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK)
        return false;
    std::vector<unsigned char> history(markedHistoryBytes);
    for (size_t i = 0; i < history.size(); ++i)
        history[i] = second ? secondMark(i) : firstMark(i);
    inflateSetDictionary(&zs, history.data(), static_cast<uInt>(history.size()));
    size_t at = static_cast<size_t>(startBit >> 3);
    if ((startBit & 7) != 0) {
        inflatePrime(&zs, static_cast<int>(8 - (startBit & 7)), data[at] >> (startBit & 7));
        ++at;
    }
    zs.next_in = const_cast<Bytef *>(data + at);
    zs.avail_in = static_cast<uInt>(size - at);
    out.assign(most + 1, 0);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    bool reached = false;
    ended = false;
    for (;;) {
        const int status = inflate(&zs, Z_BLOCK);
        const uint64_t bit =
            static_cast<uint64_t>(zs.next_in - data) * 8 - static_cast<unsigned>(zs.data_type & 7);
        // Z_BLOCK stops after every block, the last too (which data_type
        // then tells), before the bits left in the last byte are dropped.
        if ((zs.data_type & 128) != 0 && bit == endBit) {
            reached = true;
            ended = (zs.data_type & 64) != 0;
            break;
        }
        if (status != Z_OK || bit > endBit)
            break;
    }
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return reached;
}

// Whether made, which inflateMarked gave from startBit of data into one and
// two, is zlib's; a result that is not usable claims nothing.
inline bool markedMatchesZlib(const unsigned char *data, size_t size, uint64_t startBit,
                              const MarkedInflation &made, const MarkedBuffer &one, const MarkedBuffer &two)
{
    if (!made.usable)
        return true;
    if (made.marked > made.length)
        return false;
    std::vector<unsigned char> first;
    std::vector<unsigned char> second;
    bool ended = false;
    bool alsoEnded = false;
    if (!zlibToBoundary(data, size, startBit, made.endBit, false, made.length, first, ended) ||
        !zlibToBoundary(data, size, startBit, made.endBit, true, made.length, second, alsoEnded) ||
        ended != made.final || alsoEnded != made.final)
        return false;
    if (first.size() != made.length || second.size() != made.length)
        return false;
    const unsigned char *a = one.bytes.get() + markedHistoryBytes;
    const unsigned char *b = two.bytes.get() + markedHistoryBytes;
    for (size_t i = 0; i < made.length; ++i) {
        if (a[i] != first[i])
            return false;
        if (i < made.marked ? b[i] != second[i] : first[i] != second[i])
            return false;
    }
    return true;
}
