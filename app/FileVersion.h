// Reading the version data of an executable file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct FileVersion {
    uint32_t ms = 0; // major << 16 | minor
    uint32_t ls = 0; // release << 16 | build
};

// The version data of the ELF file at path, if it carries any.
std::optional<FileVersion> readFileVersion(const std::string &path);

// "major.minor.release" as decimal numbers, the minor number taken from its
// low 8 bits; empty for a file without version data.
std::string fileVersionText(const std::string &path);

// The same rule applied to version numbers at hand.
std::string versionText(const FileVersion &version);
