// DdbMarker: the decoded length that marks a stream's decoded data as a 4-byte
// buffer holding a BitmapHandle (the result of decoding DCT data).
#pragma once

#include <cstdint>

constexpr int32_t DdbMarker = -12345;
