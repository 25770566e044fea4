/*
 * Turns the decoded bytes of a cross-reference stream into table entries. readXRefStream first
 * settles the shape, three field widths and a list of numbered sections, and returns false if
 * either is malformed; only then does it ask the stream for its bytes and walk them in fixed-size
 * steps. wholeNumber vets the numbers taken from the dictionary, and readField cuts the fields out
 * of each entry. The table is touched only in that last walk.
 */
#include "pdf/XRefStreamReader.h"

#include "pdf/CheckedMath.h"
#include "pdf/PDFXArray.h"
#include "pdf/ParserActions.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace
{

// A direct, non-negative integer entry.
std::optional<int64_t> wholeNumber(const PDFXObject *value)
{
    if (value == nullptr || value->type != PDFX_NUMBER)
        return std::nullopt;
    const std::optional<int64_t> number = checkedFromNumber<int64_t>(value->getNumber());
    if (!number || *number < 0)
        return std::nullopt;
    return number;
}

// Big-endian: the bytes 01 F4 give 0x01F4, which is 500. A width of 0 reads nothing and gives 0,
// the default for an absent second or third field.
uint64_t readField(const unsigned char *bytes, int width)
{
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

bool readXRefStream(PDFXStream &stream, PDFXXRefTable &table, int64_t &slotBudget)
{
    const PDFXObject *widthsValue = stream.lookup("/W");
    if (widthsValue == nullptr || widthsValue->type != PDFX_ARRAY)
        return false;
    const auto &widthItems = static_cast<const PDFXArray *>(widthsValue)->items;
    if (widthItems.count() < 3)
        return false;
    std::array<int, 3> widths{};
    size_t entrySize = 0;
    for (size_t i = 0; i < 3; ++i) {
        const std::optional<int64_t> width = wholeNumber(widthItems.at(static_cast<int32_t>(i)));
        // Eight bytes fill the uint64_t of readField; a wider field would shift its top bytes out.
        if (!width || *width > 8)
            return false;
        widths[i] = static_cast<int>(*width);
        entrySize += static_cast<size_t>(*width);
    }
    if (entrySize == 0)
        return false;

    // Subsections as (first number, count); /Size alone means 0 to /Size.
    std::vector<std::pair<int64_t, int64_t>> sections;
    const PDFXObject *index = stream.lookup("/Index");
    if (index != nullptr && index->type == PDFX_ARRAY) {
        const auto &items = static_cast<const PDFXArray *>(index)->items;
        // Takes the items in pairs: [0 1 5 2] becomes (0, 1) and (5, 2). An unpaired item at the
        // end is left out.
        for (int32_t i = 0; i + 1 <= items.last; i += 2) {
            const std::optional<int64_t> first = wholeNumber(items.at(i));
            const std::optional<int64_t> count = wholeNumber(items.at(i + 1));
            if (!first || !count)
                return false;
            sections.emplace_back(*first, *count);
        }
    } else {
        const std::optional<int64_t> size = wholeNumber(stream.lookup("/Size"));
        if (!size)
            return false;
        sections.emplace_back(0, *size);
    }

    // The bytes are the stream's, so releaseDecodedData must come after the last read of them; the
    // failure path calls it too.
    const unsigned char *data = stream.getDecodedData();
    const size_t length = data != nullptr ? stream.getDecodedLength() : 0;
    if (data == nullptr) {
        stream.releaseDecodedData();
        return false;
    }
    // Entries are only read while whole ones remain, so the counts in /Index
    // and /Size cannot make the loop run longer than the data.
    const size_t available = length / entrySize;
    // read counts entries across all sections, k within one. With (0, 1) and (5, 2), read 2 is k 1
    // of the second section, object 6. Both advance on continue, so a skipped entry still uses up
    // its bytes.
    size_t read = 0;
    for (const auto &[first, count] : sections) {
        for (int64_t k = 0; k < count && read < available; ++k, ++read) {
            const unsigned char *bytes = data + read * entrySize;
            // A missing type field means type 1.
            const uint64_t type = widths[0] == 0 ? 1 : readField(bytes, widths[0]);
            const uint64_t second = readField(bytes + widths[0], widths[1]);
            const uint64_t third = readField(bytes + widths[0] + widths[1], widths[2]);
            int64_t number = 0;
            if (!checkedAdd(first, k, number) || number > kMaxObjectNumber)
                continue;
            PDFXXRef entry;
            if (type == 0) {
                entry.kind = PDFXREF_FREE;
                entry.generation = static_cast<uint16_t>(third & 0xFFFFu);
            } else if (type == 1) {
                // An 8-byte field with its top bit set does not fit a signed offset, and the entry
                // is dropped.
                const std::optional<int64_t> offset = checkedCast<int64_t>(second);
                if (!offset)
                    continue;
                entry.kind = PDFXREF_IN_USE;
                entry.offset = *offset;
                entry.generation = static_cast<uint16_t>(third & 0xFFFFu);
            } else if (type == 2) {
                const std::optional<int32_t> streamNumber = checkedCast<int32_t>(second);
                const std::optional<int32_t> position = checkedCast<int32_t>(third);
                if (!streamNumber || !position || *streamNumber > kMaxObjectNumber)
                    continue;
                entry.kind = PDFXREF_COMPRESSED;
                entry.offset = *streamNumber;
                entry.index = *position;
            } else {
                continue; // an unknown type is a null reference
            }
            if (!reserveSlot(table, number, &slotBudget))
                continue;
            // The table holds raw pointers: the old entry is deleted only once the new one is in
            // its slot, so the slot never points at freed memory.
            PDFXXRef *earlier = table.at(static_cast<int32_t>(number));
            table.put(static_cast<int32_t>(number), new PDFXXRef(entry));
            delete earlier;
        }
    }
    stream.releaseDecodedData();
    return true;
}
