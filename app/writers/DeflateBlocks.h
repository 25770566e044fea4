// findFinalBlock: walks raw deflate data block by block, decoding its codes
// without producing the bytes they stand for, to find where its final block
// starts and where that block's end-of-block code ends. Pieces compressed on
// their own end in a final block; knowing where it starts lets a piece be
// made joinable to the next. It is several times faster than inflating the
// data, which a piece of a large image would otherwise need.
#pragma once

#include <cstddef>
#include <cstdint>

// Bit positions are counted from the first bit of data. False unless the
// data is well formed up to the end of a final block, that block ends within
// size bytes, and the data stands for exactly plain bytes.
bool findFinalBlock(const uint8_t *data, size_t size, size_t plain, uint64_t &finalHeader, uint64_t &end);
