// PackBits: the run-length scheme of Macintosh pictures and layered image
// files. A header byte n of 0..127 is followed by n + 1 literal bytes; n of
// -1..-127 by one byte repeated 1 - n times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Appends the packed form of size bytes of data to out.
void packBits(const uint8_t *data, size_t size, std::vector<uint8_t> &out);
