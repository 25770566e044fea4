#include "app/writers/Jbig2File.h"

#include <cstddef>

namespace
{

constexpr uint8_t fileId[8] = {0x97, 0x4a, 0x42, 0x32, 0x0d, 0x0a, 0x1a, 0x0a};
constexpr unsigned pageInformation = 48;
constexpr unsigned endOfPage = 49;
constexpr unsigned endOfFile = 51;

uint32_t readU32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void putU32(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

struct Scan {
    bool ok = true;
    uint32_t highestNumber = 0;
    bool pageInformation = false;
    bool endOfPage = false;
};

// Walks the segments of data (header then data, one after the other) and
// notes what the file needs to know of them.
Scan scanSegments(const std::vector<uint8_t> &data)
{
    Scan scan;
    const size_t size = data.size();
    size_t at = 0;
    while (at < size) {
        if (size - at < 6) {
            scan.ok = false;
            return scan;
        }
        const uint32_t number = readU32(&data[at]);
        const uint8_t flags = data[at + 4];
        const unsigned type = flags & 0x3fu;
        const bool longPage = (flags & 0x40u) != 0;
        at += 5;
        // Referred-to segments: a count in the top three bits, or 7 and a
        // four-byte count followed by retention bits.
        uint64_t referred = data[at] >> 5;
        if (referred == 7) {
            if (size - at < 4) {
                scan.ok = false;
                return scan;
            }
            referred = readU32(&data[at]) & 0x1fffffffu;
            const uint64_t retention = (referred + 1 + 7) / 8;
            if (size - at < 4 + retention) {
                scan.ok = false;
                return scan;
            }
            at += 4 + static_cast<size_t>(retention);
        } else if (referred > 4) {
            scan.ok = false; // the values 5 and 6 are not allowed
            return scan;
        } else {
            at += 1;
        }
        const uint64_t referenceSize = number <= 256 ? 1 : (number <= 65536 ? 2 : 4);
        const uint64_t rest = referred * referenceSize + (longPage ? 4 : 1) + 4;
        if (size - at < rest) {
            scan.ok = false;
            return scan;
        }
        at += static_cast<size_t>(rest);
        const uint32_t length = readU32(&data[at - 4]);
        // An unknown length (allowed for some generic regions) would need
        // the region decoded to find the end.
        if (length == 0xffffffffu || size - at < length) {
            scan.ok = false;
            return scan;
        }
        at += length;
        if (type == endOfFile) {
            scan.ok = false; // an end of file in the middle of the data
            return scan;
        }
        scan.pageInformation = scan.pageInformation || type == pageInformation;
        scan.endOfPage = scan.endOfPage || type == endOfPage;
        if (number > scan.highestNumber)
            scan.highestNumber = number;
    }
    return scan;
}

// A segment without data or references, on the first page (0: none).
void emptySegment(std::vector<uint8_t> &out, uint32_t number, unsigned type, uint8_t page)
{
    putU32(out, number);
    out.push_back(static_cast<uint8_t>(type));
    out.push_back(0); // no referred-to segments
    out.push_back(page);
    putU32(out, 0);
}

} // namespace

std::vector<uint8_t> standaloneJbig2(const std::vector<uint8_t> &globals, const std::vector<uint8_t> &page)
{
    const Scan g = scanSegments(globals);
    const Scan p = scanSegments(page);
    if (!g.ok || !p.ok || !p.pageInformation || g.pageInformation)
        return {};
    uint32_t next = (g.highestNumber > p.highestNumber ? g.highestNumber : p.highestNumber);
    if (next > 0xfffffffdu)
        return {};
    ++next;
    std::vector<uint8_t> file(fileId, fileId + sizeof fileId);
    file.push_back(0x01); // sequential organisation, number of pages known
    putU32(file, 1);
    file.insert(file.end(), globals.begin(), globals.end());
    file.insert(file.end(), page.begin(), page.end());
    if (!p.endOfPage)
        emptySegment(file, next++, endOfPage, 1);
    emptySegment(file, next, endOfFile, 0);
    return file;
}
