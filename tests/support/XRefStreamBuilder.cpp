/*
 * Grows a PDF as one byte string in which each revision ends with a cross-reference stream instead
 * of a classic table. Adding objects appends their text and records an entry for the current
 * revision. endRevision turns those entries into a stream object, links it to the previous section
 * and clears them for the next revision. Because offsets are positions in the growing string, text
 * already written must not move.
 */
#include "support/XRefStreamBuilder.h"

#include "support/FixtureEncoding.h"

#include <fstream>
#include <stdexcept>
#include <utility>

XRefStreamBuilder::XRefStreamBuilder(std::string version)
    : out("%PDF-" + std::move(version) + "\n%\xE2\xE3\n")
{
}

int XRefStreamBuilder::reserve()
{
    return next++;
}

void XRefStreamBuilder::setObject(int number, const std::string &body)
{
    open = true;
    // The offset has to be taken before the text is appended. Setting a number again within a
    // revision replaces its entry, but the earlier text stays in the output.
    offsets[number] = static_cast<int32_t>(out.size());
    revisionEntries[number] = Entry{1, out.size(), 0};
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
}

int XRefStreamBuilder::addObject(const std::string &body)
{
    const int number = reserve();
    setObject(number, body);
    return number;
}

int XRefStreamBuilder::addStream(const std::string &dictEntries, const std::string &data)
{
    return addObject("<< " + dictEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                     data + "\nendstream");
}

std::vector<int> XRefStreamBuilder::addObjectStream(const std::vector<std::string> &bodies, int *streamNumber,
                                                    const std::string &extraEntries, bool deflate)
{
    std::vector<int> numbers;
    std::string header;
    std::string objects;
    for (const std::string &body : bodies) {
        numbers.push_back(reserve());
        // Each pair is an object number and its offset within the bodies, counted from /First.
        // Bodies "12" and "true" as objects 5 and 6 give "5 0 6 3 " and a line feed, so /First is
        // 9. Both count bytes before compression.
        header += std::to_string(numbers.back()) + " " + std::to_string(objects.size()) + " ";
        objects += body + "\n";
    }
    header += "\n";
    std::string data = header + objects;
    std::string filter;
    if (deflate) {
        data = deflateBytes(data);
        filter = " /Filter /FlateDecode";
    }
    const int stream = addStream("/Type /ObjStm /N " + std::to_string(bodies.size()) + " /First " +
                                     std::to_string(header.size()) + filter + " " + extraEntries,
                                 data);
    // Type 2 entries hold the containing stream's number and the index inside it, so they wait
    // until addStream has returned that number. These objects get no file offset of their own.
    for (size_t i = 0; i < numbers.size(); ++i)
        revisionEntries[numbers[i]] = Entry{2, static_cast<uint64_t>(stream), i};
    if (streamNumber != nullptr)
        *streamNumber = stream;
    return numbers;
}

void XRefStreamBuilder::addRawBody(const std::string &text)
{
    open = true;
    out += text;
}

void XRefStreamBuilder::setTrailerEntries(const std::string &entries)
{
    trailerEntries = entries;
}

std::string XRefStreamBuilder::entry(const std::array<int, 3> &widths, uint64_t type, uint64_t second,
                                     uint64_t third)
{
    std::string bytes;
    const uint64_t fields[3] = {type, second, third};
    for (size_t f = 0; f < 3; ++f) {
        // Fields are written high byte first: widths 1, 2, 1 with values 1, 300, 0 give 01 01 2C
        // 00. Width 0 writes nothing. Bytes beyond the eighth are zero, as shifting a 64-bit value
        // by 64 or more is undefined.
        for (int i = widths[f] - 1; i >= 0; --i)
            bytes.push_back(static_cast<char>(i >= 8 ? 0 : (fields[f] >> (8 * i)) & 0xFF));
    }
    return bytes;
}

void XRefStreamBuilder::endRevision(const Section &section)
{
    // The stream takes its number first, so that it lists itself and the default /Size, taken from
    // next, covers it.
    const int self = reserve();
    const auto selfOffset = static_cast<int32_t>(out.size());
    revisionEntries[self] = Entry{1, static_cast<uint64_t>(selfOffset), 0};
    // Only the first section carries the free entry for object 0.
    if (xrefOffsets.empty())
        revisionEntries[0] = Entry{0, 0, 65535};

    std::string data;
    std::string index;
    // Raw entries replace the generated ones but still pass through the optional compression; an
    // empty index leaves /Index out.
    if (section.raw) {
        data = section.rawEntries;
        index = section.index;
    } else {
        // Runs of consecutive numbers become /Index pairs.
        std::string pairs;
        auto it = revisionEntries.begin();
        while (it != revisionEntries.end()) {
            const int first = it->first;
            int count = 0;
            // Objects 0, 1, 2 and 5 become "0 3 5 1 ": a gap in the numbers ends the run.
            while (it != revisionEntries.end() && it->first == first + count) {
                data += entry(section.widths, it->second.type, it->second.second, it->second.third);
                ++count;
                ++it;
            }
            pairs += std::to_string(first) + " " + std::to_string(count) + " ";
        }
        index = "[" + pairs + "]";
    }
    std::string filter;
    if (section.deflate) {
        data = deflateBytes(data);
        filter = " /Filter /FlateDecode";
    }
    std::string dict = "<< /Type /XRef /Size " +
                       std::to_string(section.size >= 0 ? section.size : static_cast<int64_t>(next)) +
                       " /W [" + std::to_string(section.widths[0]) + " " + std::to_string(section.widths[1]) +
                       " " + std::to_string(section.widths[2]) + "]" + filter;
    if (!index.empty())
        dict += " /Index " + index;
    // xrefOffsets still ends with the previous section here, since this one is pushed only after
    // its text is written.
    if (!xrefOffsets.empty())
        dict += " /Prev " + std::to_string(xrefOffsets.back());
    dict += " " + trailerEntries + " /Length " + std::to_string(data.size()) + " >>";
    offsets[self] = selfOffset;
    out += std::to_string(self) + " 0 obj\n" + dict + "\nstream\n" + data + "\nendstream\nendobj\n";
    out += "startxref\n" + std::to_string(selfOffset) + "\n%%EOF\n";
    xrefOffsets.push_back(selfOffset);
    // trailerEntries is not cleared, so it also goes into later sections until replaced.
    revisionEntries.clear();
    open = false;
}

std::string XRefStreamBuilder::build()
{
    // Closes a revision with pending content, or writes the first section of an empty document.
    // Calling build again with nothing added returns the same bytes.
    if (open || xrefOffsets.empty())
        endRevision();
    return out;
}

void XRefStreamBuilder::writeTo(const std::string &path)
{
    const std::string bytes = build();
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

int32_t XRefStreamBuilder::objectOffset(int number) const
{
    const auto found = offsets.find(number);
    return found != offsets.end() ? found->second : -1;
}
