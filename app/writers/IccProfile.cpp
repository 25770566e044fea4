/*
 * Checks the length before reading the fixed offsets 0, 16 and 36 of the header, then compares the
 * colour space last.
 */
#include "app/writers/IccProfile.h"

#include <cstring>

bool iccProfileFits(const std::vector<uint8_t> &profile, IccSpace space)
{
    if (profile.size() < 128 || std::memcmp(profile.data() + 36, "acsp", 4) != 0)
        return false;
    const uint32_t declared = (uint32_t(profile[0]) << 24) | (uint32_t(profile[1]) << 16) |
                              (uint32_t(profile[2]) << 8) | uint32_t(profile[3]);
    if (declared < 128 || declared > profile.size())
        return false;
    // Signatures are four characters, hence the space after RGB.
    const char *want = space == IccSpace::Gray ? "GRAY" : (space == IccSpace::Rgb ? "RGB " : "CMYK");
    return std::memcmp(profile.data() + 16, want, 4) == 0;
}
