/*
 * Translates colour space family names to kind codes and back, and gives default component counts,
 * by lookup in constant tables. Names are found by a linear search that compares the whole text,
 * and codes index their tables directly after a range check.
 */
#include "content/ColorSpaceKind.h"

#include <cstring>

namespace
{

struct KindRow {
    const char *familyName;
    uint8_t kind;
};

// In the order the names are tested.
const KindRow kindRows[] = {
    {"/DeviceGray", COLORSPACE_DEVICEGRAY}, {"/DeviceRGB", COLORSPACE_DEVICERGB},
    {"/DeviceCMYK", COLORSPACE_DEVICECMYK}, {"/CalGray", COLORSPACE_CALGRAY},
    {"/CalRGB", COLORSPACE_CALRGB},         {"/Lab", COLORSPACE_LAB},
    {"/Separation", COLORSPACE_SEPARATION}, {"/Indexed", COLORSPACE_INDEXED},
    {"/ICCBased", COLORSPACE_ICCBASED},     {"/DeviceN", COLORSPACE_DEVICEN},
    {"/Pattern", COLORSPACE_PATTERN},
};

// Indexed by the kind code, as is defaultCounts below, so both must follow the order of the
// ColorSpaceKind values; kindRows carries its codes and may be ordered freely.
const char *const kindTexts[] = {"N/A", "DeviceGray", "DeviceRGB",  "DeviceCMYK", "CalGray", "CalRGB",
                                 "Lab", "ICCBased",   "Separation", "Indexed",    "DeviceN", "Pattern"};

const int32_t defaultCounts[] = {0, 1, 3, 4, 1, 3, 3, 0, 1, 1, 0, 0};

} // namespace

uint8_t kindFromName(const char *name)
{
    if (name == nullptr)
        return COLORSPACE_NONE;
    for (const KindRow &row : kindRows) {
        if (std::strcmp(name, row.familyName) == 0)
            return row.kind;
    }
    return COLORSPACE_NONE;
}

const char *kindName(uint8_t kind)
{
    return kind <= COLORSPACE_PATTERN ? kindTexts[kind] : kindTexts[0];
}

int32_t defaultComponentCount(uint8_t kind)
{
    return kind <= COLORSPACE_PATTERN ? defaultCounts[kind] : 0;
}
