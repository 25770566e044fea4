// The version data this executable carries for fileVersionText.
#include "BuildConfig.h"
#include "app/VersionResource.h"

extern "C" {
__attribute__((section(VEXTREL_VERSION_SECTION), used)) const VersionResource vextrelVersionResource = {
    "VEXTREL-VERSION", (uint32_t(VEXTREL_VERSION_MAJOR) << 16) | uint32_t(VEXTREL_VERSION_MINOR),
    (uint32_t(VEXTREL_VERSION_PATCH) << 16) | 0u};
}
