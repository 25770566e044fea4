// ColorSpaceKind: the colour space family code kept by colours and images.
#pragma once

#include <cstdint>

enum ColorSpaceKind : uint8_t {
    COLORSPACE_NONE = 0,
    COLORSPACE_DEVICEGRAY = 1,
    COLORSPACE_DEVICERGB = 2,
    COLORSPACE_DEVICECMYK = 3,
    COLORSPACE_CALGRAY = 4,
    COLORSPACE_CALRGB = 5,
    COLORSPACE_LAB = 6,
    COLORSPACE_ICCBASED = 7,
    COLORSPACE_SEPARATION = 8,
    COLORSPACE_INDEXED = 9,
    COLORSPACE_DEVICEN = 10,
    COLORSPACE_PATTERN = 11,
};

// The kind of a family name given with its slash ("/DeviceRGB"); 0 for null or
// any other text.
uint8_t kindFromName(const char *name);
// "DeviceGray" ... "Pattern"; "N/A" for 0 and any code outside 1..11.
const char *kindName(uint8_t kind);
// Components of a space of this kind when the space itself does not say:
// 0 for None, Pattern, ICCBased and DeviceN (those take their count elsewhere).
int32_t defaultComponentCount(uint8_t kind);
