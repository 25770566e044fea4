// VersionResource: the fixed version data an executable carries in its ELF
// section ".vextrel_version", read back from the file by fileVersionText.
#pragma once

#include <cstdint>

#define VEXTREL_VERSION_SECTION ".vextrel_version"

struct VersionResource {
    char signature[16];     // "VEXTREL-VERSION" and a terminator
    uint32_t fileVersionMS; // major << 16 | minor
    uint32_t fileVersionLS; // release << 16 | build
};

constexpr char versionSignature[16] = "VEXTREL-VERSION";
