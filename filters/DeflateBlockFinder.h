// findDynamicBlock: where in raw deflate data a block with its own Huffman
// codes may start. Deflate data has no markers, so the header of such a block
// is recognised by its form: its counts in range, its code-length code
// complete, and the code lengths it describes making a literal/length code and
// a distance code that zlib would build, with the end-of-block code present.
// Most positions fail within a few bits; a position that passes is only a
// candidate, which the caller confirms by decoding from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The first bit position in [fromBit, toBit) of data (bits counted from the
// low bit of data[0]) at which a whole dynamic block header can be read
// within data and is well formed; nothing when there is none.
std::optional<uint64_t> findDynamicBlock(const unsigned char *data, size_t length, uint64_t fromBit,
                                         uint64_t toBit);

// Whether the header at bit of data is well formed, as findDynamicBlock
// judges it.
bool isDynamicBlockHeader(const unsigned char *data, size_t length, uint64_t bit);
