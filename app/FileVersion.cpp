/*
 * Finds the version data of a 64-bit little-endian ELF file by walking its section table, and
 * formats it as text. The reader first checks the header and the extent of the table, then loads
 * the section that holds the names, and compares each section's name with the wanted one. Offsets
 * and sizes come from the file, so they are compared with the file size before use. Any failure
 * ends in an empty optional, which the text function turns into an empty string.
 */
#include "app/FileVersion.h"

#include "app/VersionResource.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace
{

// Copies raw bytes, so T must be trivially copyable and laid out as in the file. A short read sets
// the stream's fail bit, which makes later calls fail as well.
template <typename T> bool readAt(std::ifstream &file, uint64_t offset, T &value)
{
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char *>(&value), sizeof value);
    return static_cast<bool>(file);
}

// The 64-bit little-endian ELF header and section header fields used here.
struct ElfHeader {
    unsigned char ident[16];
    uint16_t type, machine;
    uint32_t version;
    uint64_t entry, phoff, shoff;
    uint32_t flags;
    uint16_t ehsize, phentsize, phnum, shentsize, shnum, shstrndx;
};

struct SectionHeader {
    uint32_t name, type;
    uint64_t flags, addr, offset, size;
    uint32_t link, info;
    uint64_t addralign, entsize;
};

constexpr uint16_t MAX_SECTIONS = 4096;

} // namespace

std::optional<FileVersion> readFileVersion(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    file.seekg(0, std::ios::end);
    const auto fileSize = static_cast<uint64_t>(file.tellg());

    ElfHeader header{};
    // Bytes 4 and 5 of ident are the class (2 for 64-bit) and the byte order (1 for
    // little-endian). The last test also rejects a file with no sections, since no index is below
    // 0.
    if (!readAt(file, 0, header) || std::memcmp(header.ident, "\177ELF", 4) != 0 || header.ident[4] != 2 ||
        header.ident[5] != 1 || header.shentsize != sizeof(SectionHeader) || header.shnum > MAX_SECTIONS ||
        header.shstrndx >= header.shnum)
        return std::nullopt;
    // Subtracting from the file size, after shoff is known not to exceed it, avoids the wraparound
    // that shoff plus the table size could have.
    if (header.shoff > fileSize || uint64_t(header.shnum) * sizeof(SectionHeader) > fileSize - header.shoff)
        return std::nullopt;

    SectionHeader names{};
    if (!readAt(file, header.shoff + uint64_t(header.shstrndx) * sizeof(SectionHeader), names) ||
        names.offset > fileSize || names.size > fileSize - names.offset)
        return std::nullopt;

    const char wanted[] = VEXTREL_VERSION_SECTION;
    for (uint16_t i = 0; i < header.shnum; ++i) {
        SectionHeader section{};
        if (!readAt(file, header.shoff + uint64_t(i) * sizeof(SectionHeader), section))
            return std::nullopt;
        // sizeof wanted includes the terminating zero, so the comparison below accepts the whole
        // name only and not a longer name that begins with it.
        if (section.name >= names.size || names.size - section.name < sizeof wanted)
            continue;
        char name[sizeof wanted];
        if (!readAt(file, names.offset + section.name, name) || std::memcmp(name, wanted, sizeof wanted) != 0)
            continue;
        VersionResource resource{};
        if (section.size < sizeof resource || section.offset > fileSize - sizeof resource ||
            !readAt(file, section.offset, resource) ||
            std::memcmp(resource.signature, versionSignature, sizeof versionSignature) != 0)
            return std::nullopt;
        return FileVersion{resource.fileVersionMS, resource.fileVersionLS};
    }
    return std::nullopt;
}

std::string versionText(const FileVersion &version)
{
    // With ms 0x00020005 and ls 0x00070001 the text is "2.5.7"; the build number in the low half
    // of ls is not shown.
    return std::to_string(version.ms >> 16) + "." + std::to_string(version.ms & 255) + "." +
           std::to_string(version.ls >> 16);
}

std::string fileVersionText(const std::string &path)
{
    const std::optional<FileVersion> version = readFileVersion(path);
    return version ? versionText(*version) : std::string();
}
