/*
 * Checks how a pair of packed words becomes version text, and that reading a file gives that text
 * or an empty string.
 */
#include "app/FileVersion.h"

#include "BuildConfig.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

TEST(FileVersion, TextTakesMajorMinorLowByteAndRelease)
{
    EXPECT_EQ(versionText({(2u << 16) | 17u, (3u << 16) | 0u}), "2.17.3");
    // 300 is 0x12C, whose low byte 0x2C gives minor 44; the 77 is dropped.
    EXPECT_EQ(versionText({(1u << 16) | 300u, (9u << 16) | 77u}), "1.44.9");
}

TEST(FileVersion, ReadsTheProgramsOwnVersionAndNothingFromOtherFiles)
{
    const std::string program = std::string(VEXTREL_BINARY_DIR) + "/app/vextrel";
    EXPECT_EQ(fileVersionText(program), std::to_string(VEXTREL_VERSION_MAJOR) + "." +
                                            std::to_string(VEXTREL_VERSION_MINOR) + "." +
                                            std::to_string(VEXTREL_VERSION_PATCH));

    TempDir dir;
    // The stream is a temporary, so the text is on disk before the next line reads it.
    std::ofstream(dir.file("not-elf")) << "plain text";
    EXPECT_EQ(fileVersionText(dir.file("not-elf")), "");
    EXPECT_EQ(fileVersionText(dir.file("missing")), "");
    // The test program itself is an ELF file without version data.
    EXPECT_EQ(fileVersionText("/proc/self/exe"), "");
}

} // namespace
