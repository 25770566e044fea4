// inflateMarked: inflates raw deflate data from a block boundary without the
// 32 KiB of output before it, which the data's matches may copy from.
//
// It inflates behind two made-up histories at once, reading each code once:
// where the two outputs differ, the byte is a copy of a history byte, and
// the pair of values tells which one (markIndex). Once 32 KiB of output in a
// row hold no such copy, no later match can reach the history, and only the
// first output is written on.
//
// It is as strict as zlib: what zlib rejects it rejects, and it stops at the
// first fault. Where it accepts data it gives the bytes zlib gives (history
// bytes marked), so a caller that knows its start is a real block boundary
// may take its output for zlib's.
#pragma once

#include "pdf/ByteBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr size_t markedHistoryBytes = 32768;

// The two made-up histories: byte i of the first is i's low byte, and of the
// second a different byte for each of i's high values, so that the pair
// tells i.
inline unsigned char firstMark(size_t i)
{
    return static_cast<unsigned char>(i & 255);
}
inline unsigned char secondMark(size_t i)
{
    return static_cast<unsigned char>(((i & 255) + (i >> 8) + 1) & 255);
}
// The history index a pair of differing bytes stands for; markedHistoryBytes
// or more for a pair no history byte gives.
inline size_t markIndex(unsigned char first, unsigned char second)
{
    const size_t high = static_cast<size_t>((second - first) & 255);
    return high == 0 ? markedHistoryBytes : first + ((high - 1) << 8);
}

// An output being written: markedHistoryBytes of made-up history, then the
// inflated bytes. It grows with realloc.
struct MarkedBuffer {
    ByteBuffer bytes;
    size_t capacity = 0;
};

struct MarkedInflation {
    // A block boundary was reached after at least one whole block.
    bool usable = false;
    // The output ends with the data's last block.
    bool final = false;
    // Inflated bytes (after the history) up to the last boundary reached.
    size_t length = 0;
    // One past the last of them that may copy a history byte; the second
    // output holds the bytes up to here.
    size_t marked = 0;
    // That boundary, in bits from the low bit of the first input byte.
    uint64_t endBit = 0;
};

// The bytes read: first, then second, which follows on from it.
struct MarkedInput {
    const unsigned char *first = nullptr;
    size_t firstSize = 0;
    const unsigned char *second = nullptr;
    size_t secondSize = 0;
};

// Inflates from the block header at startBit of input into one (behind the
// first history) and two (behind the second), until the first block
// boundary at or past stopBit, the last block, damage, the end of the input,
// at most mostOutput bytes, or cancelled. Either buffer may start empty.
MarkedInflation inflateMarked(const MarkedInput &input, uint64_t startBit, uint64_t stopBit,
                              size_t mostOutput, MarkedBuffer &one, MarkedBuffer &two,
                              const std::atomic<bool> &cancelled);

// Whether a dynamic block header that zlib accepts can be read whole at bit
// of data (bits counted from the low bit of data[0]), as inflateMarked reads
// the header of such a block.
bool readsDynamicHeader(const unsigned char *data, size_t length, uint64_t bit);
