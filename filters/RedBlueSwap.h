// swapRedAndBlue: three-byte pixels with their first and last bytes
// exchanged, red-green-blue to blue-green-red or back, as bitmaps (blue
// first) and image files and samples (red first) want them. SSSE3 shuffles
// where the processor has them.
#pragma once

#include <cstddef>
#include <cstdint>

// in and out hold 3 x pixels bytes and do not overlap.
void swapRedAndBlue(const uint8_t *in, uint8_t *out, size_t pixels);
