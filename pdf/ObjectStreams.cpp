#include "pdf/ObjectStreams.h"

#include "pdf/CheckedMath.h"
#include "pdf/MemoryInput.h"
#include "pdf/PDFLexer.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXStream.h"
#include "pdf/ParseContext.h"
#include "pdf/ParserActions.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

namespace
{

// Object streams read inside the reading of another (through an indirect
// filter parameter, say) are nested at most this deep.
constexpr size_t kMaxNesting = 16;

// A stream whose bytes were given up is decoded again on the next demand for
// one of its objects; on its this many-th decoding all its objects are read,
// which bounds the work of a document that keeps coming back to a stream.
constexpr uint32_t kDecodesBeforeWhole = 8;

std::optional<int64_t> wholeNumber(const PDFXObject *value)
{
    if (value == nullptr || value->type != PDFX_NUMBER)
        return std::nullopt;
    const std::optional<int64_t> number = checkedFromNumber<int64_t>(value->getNumber());
    if (!number || *number < 0)
        return std::nullopt;
    return number;
}

bool isWhiteSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

// Reads the next unsigned decimal number of the header at cursor (before end),
// skipping white space and comments; empty at anything else.
std::optional<int64_t> nextHeaderNumber(const unsigned char *&cursor, const unsigned char *end)
{
    while (cursor < end && (isWhiteSpace(*cursor) || *cursor == '%')) {
        if (*cursor == '%') {
            while (cursor < end && *cursor != '\r' && *cursor != '\n')
                ++cursor;
        } else {
            ++cursor;
        }
    }
    if (cursor == end || *cursor < '0' || *cursor > '9')
        return std::nullopt;
    int64_t value = 0;
    for (; cursor < end && *cursor >= '0' && *cursor <= '9'; ++cursor) {
        if (!checkedMultiply(value, 10, value) || !checkedAdd(value, *cursor - '0', value))
            return std::nullopt;
    }
    return value;
}

// Parses one value from count bytes with the file's scanner and parser.
std::unique_ptr<PDFXObject> parseValue(const unsigned char *bytes, size_t count)
{
    MemoryInput input(bytes, count);
    PDFLexer scanner(&input);
    scanner.startInBody();
    scanner.fitBufferTo(static_cast<int64_t>(count));
    ParseContext context;
    context.scanner = &scanner;
    context.input = &input;
    context.singleValue = true;
    const int result = parse(context);
    std::unique_ptr<PDFXObject> value(context.value);
    if (result != 0 || scanner.readFailed || scanner.failed)
        return nullptr;
    // A stream cannot be stored in an object stream (its data would be read
    // from these bytes, which are released).
    if (value != nullptr && value->type == PDFX_STREAM)
        return nullptr;
    return value;
}

} // namespace

std::vector<ObjectStreams::Member> ObjectStreams::readHeader(const PDFXStream &stream,
                                                             const unsigned char *data, int64_t length)
{
    std::vector<Member> members;
    const std::optional<int64_t> count = wholeNumber(stream.lookup("/N"));
    const std::optional<int64_t> first = wholeNumber(stream.lookup("/First"));
    if (!count || !first || *first > length)
        return members;
    const unsigned char *cursor = data;
    const unsigned char *const headerEnd = data + *first;
    while (static_cast<int64_t>(members.size()) < *count) {
        const std::optional<int64_t> number = nextHeaderNumber(cursor, headerEnd);
        const std::optional<int64_t> offset = nextHeaderNumber(cursor, headerEnd);
        if (!number || !offset)
            break;
        int64_t start = 0;
        if (!checkedAdd(*first, *offset, start) || start > length)
            start = -1;
        members.push_back({*number, start});
    }
    return members;
}

void ObjectStreams::addMembersOf(int32_t streamNumber, PDFXStream &stream)
{
    const unsigned char *data = stream.getDecodedData();
    if (data == nullptr) {
        stream.releaseDecodedData();
        return;
    }
    const int64_t length = checkedCast<int64_t>(stream.getDecodedLength()).value_or(0);
    const std::vector<Member> members = readHeader(stream, data, length);
    for (size_t k = 0; k < members.size(); ++k) {
        const int64_t n = members[k].number;
        if (n <= kMaxObjectNumber && file.objects.at(static_cast<int32_t>(n)) == nullptr)
            add(static_cast<int32_t>(n), streamNumber, static_cast<int32_t>(k));
    }
    // The decoded bytes stay for the first object asked for.
    if (members.empty())
        stream.releaseDecodedData();
}

void ObjectStreams::add(int32_t number, int32_t streamNumber, int32_t index)
{
    if (number < 0 || number > kMaxObjectNumber || streamNumber < 0)
        return;
    if (pending.size() <= static_cast<size_t>(number))
        pending.resize(static_cast<size_t>(number) + 1);
    pending[static_cast<size_t>(number)] = Pending{streamNumber, index};
    numbersOf[streamNumber].push_back(number);
}

std::vector<int32_t> ObjectStreams::pendingNumbers() const
{
    std::vector<int32_t> numbers;
    for (size_t n = 0; n < pending.size(); ++n) {
        if (pending[n].stream >= 0)
            numbers.push_back(static_cast<int32_t>(n));
    }
    std::stable_sort(numbers.begin(), numbers.end(), [this](int32_t a, int32_t b) {
        return pending[static_cast<size_t>(a)].stream < pending[static_cast<size_t>(b)].stream;
    });
    return numbers;
}

void ObjectStreams::load(int32_t number)
{
    if (!enabled || !isPending(number))
        return;
    const int32_t streamNumber = pending[static_cast<size_t>(number)].stream;
    if (reading.count(streamNumber) != 0 || reading.size() >= kMaxNesting)
        return;
    // An object stream is itself an object of the file body: one that the
    // sections place in another object stream is not a stream at all.
    PDFXObject *object = isPending(streamNumber) ? nullptr : file.objects.at(streamNumber);
    if (object == nullptr || object->type != PDFX_STREAM) {
        finish(streamNumber, nullptr);
        return;
    }
    auto &stream = *static_cast<PDFXStream *>(object);
    reading.insert(streamNumber);
    const bool known = directories.count(streamNumber) != 0;
    // Decoding may read other object streams (an indirect filter parameter).
    const unsigned char *data = stream.getDecodedData();
    const int64_t length = checkedCast<int64_t>(stream.getDecodedLength()).value_or(0);
    reading.erase(streamNumber);
    if (data == nullptr) {
        finish(streamNumber, &stream);
        return;
    }
    Directory &directory = directories[streamNumber];
    if (!known) {
        directory.members = readHeader(stream, data, length);
        for (const Member &member : directory.members) {
            if (member.start >= 0)
                directory.starts.push_back(member.start);
        }
        std::sort(directory.starts.begin(), directory.starts.end());
        // The object table covers the stream's members from now on, as it
        // would had they all been read, so that a walk over the numbers of
        // the table sees the same range.
        const auto numbers = numbersOf.find(streamNumber);
        if (numbers != numbersOf.end()) {
            for (const int32_t n : numbers->second) {
                if (pending[static_cast<size_t>(n)].stream != streamNumber)
                    continue;
                ++directory.unread;
                const Member *member = findMember(n, directory);
                if (member != nullptr && member->start >= 0 && reserveSlot(file.objects, n))
                    file.objects.last = std::max(file.objects.last, n);
            }
        }
    }
    if (directory.heldBytes == 0) {
        // Decoded again and again after its bytes were given up: read whole
        // this time, so that no stream is decoded more than a few times.
        if (++directory.decodes >= kDecodesBeforeWhole) {
            const auto numbers = numbersOf.find(streamNumber);
            if (numbers != numbersOf.end()) {
                for (const int32_t n : numbers->second) {
                    if (markRead(n, streamNumber))
                        readMember(n, directory, data, length);
                }
            }
            finish(streamNumber, &stream);
            return;
        }
        directory.heldBytes = std::max<size_t>(static_cast<size_t>(length), 1);
        heldBytes += directory.heldBytes;
        holding.push_back(streamNumber);
    }
    directory.lastUse = ++uses;
    if (markRead(number, streamNumber)) {
        readMember(number, directory, data, length);
        if (directory.unread > 0)
            --directory.unread;
    }
    if (directory.unread == 0) {
        finish(streamNumber, &stream);
        return;
    }
    trimHeldBytes(streamNumber);
}

bool ObjectStreams::markRead(int32_t number, int32_t streamNumber)
{
    Pending &entry = pending[static_cast<size_t>(number)];
    if (entry.stream != streamNumber)
        return false;
    entry.stream = -1;
    return true;
}

void ObjectStreams::finish(int32_t streamNumber, PDFXStream *stream)
{
    // Whatever was not read now cannot be read later either.
    const auto numbers = numbersOf.find(streamNumber);
    if (numbers != numbersOf.end()) {
        for (const int32_t n : numbers->second)
            markRead(n, streamNumber);
        numbersOf.erase(numbers);
    }
    const auto directory = directories.find(streamNumber);
    if (directory != directories.end()) {
        if (directory->second.heldBytes > 0) {
            heldBytes -= directory->second.heldBytes;
            holding.erase(std::find(holding.begin(), holding.end(), streamNumber));
        }
        directories.erase(directory);
    }
    if (stream != nullptr)
        stream->releaseDecodedData();
}

void ObjectStreams::trimHeldBytes(int32_t keep)
{
    while (heldBytes > heldBytesBudget) {
        auto oldest = holding.end();
        uint64_t oldestUse = 0;
        for (auto h = holding.begin(); h != holding.end(); ++h) {
            const uint64_t lastUse = directories.find(*h)->second.lastUse;
            if (*h != keep && reading.count(*h) == 0 && (oldest == holding.end() || lastUse < oldestUse)) {
                oldest = h;
                oldestUse = lastUse;
            }
        }
        if (oldest == holding.end())
            return;
        const int32_t streamNumber = *oldest;
        holding.erase(oldest);
        Directory &directory = directories.find(streamNumber)->second;
        heldBytes -= directory.heldBytes;
        directory.heldBytes = 0;
        PDFXObject *object = file.objects.at(streamNumber);
        if (object != nullptr && object->type == PDFX_STREAM)
            static_cast<PDFXStream *>(object)->releaseDecodedData();
    }
}

const ObjectStreams::Member *ObjectStreams::findMember(int32_t n, Directory &directory) const
{
    const std::vector<Member> &members = directory.members;
    const int32_t index = pending[static_cast<size_t>(n)].index;
    // The member at the recorded index, or else the first of that number.
    if (index >= 0 && static_cast<size_t>(index) < members.size() &&
        members[static_cast<size_t>(index)].number == n)
        return &members[static_cast<size_t>(index)];
    if (directory.firstOfNumber.empty()) {
        for (size_t k = 0; k < members.size(); ++k)
            directory.firstOfNumber.try_emplace(members[k].number, k);
    }
    const auto found = directory.firstOfNumber.find(n);
    return found != directory.firstOfNumber.end() ? &members[found->second] : nullptr;
}

void ObjectStreams::readMember(int32_t n, Directory &directory, const unsigned char *data, int64_t length)
{
    const Member *member = findMember(n, directory);
    if (member == nullptr || member->start < 0)
        return;
    // Each member's text runs to the next member's start, or to the end.
    const auto next = std::upper_bound(directory.starts.begin(), directory.starts.end(), member->start);
    const int64_t end = next != directory.starts.end() ? *next : length;
    std::unique_ptr<PDFXObject> value =
        parseValue(data + member->start, static_cast<size_t>(end - member->start));
    if (value == nullptr || !reserveSlot(file.objects, n))
        return;
    value->number = n;
    value->generation = 0;
    value->file = &file;
    value->inObjectStream = true;
    // In front of any older definition from the file body.
    PDFXObject *older = file.objects.items[n];
    file.objects.items[n] = nullptr;
    value->nextRevision.reset(older);
    file.objects.put(n, value.release());
}
