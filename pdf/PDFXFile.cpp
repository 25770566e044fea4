#include "pdf/PDFXFile.h"

#include "pdf/NumberConversion.h"
#include "pdf/PDFLexer.h"
#include "pdf/PDFXStream.h"
#include "pdf/ParseContext.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

// Takes a chain of definitions apart into single, owned definitions in chain order.
std::vector<std::unique_ptr<PDFXObject>> splitChain(PDFXObject *head)
{
    std::vector<std::unique_ptr<PDFXObject>> definitions;
    while (head != nullptr) {
        PDFXObject *next = head->nextRevision.release();
        definitions.emplace_back(head);
        head = next;
    }
    return definitions;
}

} // namespace

PDFXFile::~PDFXFile()
{
    if (input.is_open())
        input.close();
    dropContents();
}

int PDFXFile::open(const char *path)
{
    parserMessage.clear();
    failure = OpenFailure::none;
    if (path == nullptr || input.is_open() || objects.count() > 0 || trailers.count() > 0) {
        failure = OpenFailure::notFound;
        return 1;
    }
    // Only a regular file is read: a FIFO would block, a device such as
    // /dev/zero never ends and a folder cannot be read at all. The test
    // follows symbolic links, as the open does.
    struct stat status {
    };
    if (::stat(path, &status) != 0) {
        failure = OpenFailure::notFound;
        return 1;
    }
    if (!S_ISREG(status.st_mode)) {
        failure = OpenFailure::notRegularFile;
        return 1;
    }
    input.open(path, std::ios::in | std::ios::binary);
    if (!input.is_open()) {
        failure = OpenFailure::notFound;
        return 1;
    }
    auto scanner = std::make_unique<PDFLexer>(&input);
    ParseContext context;
    context.scanner = scanner.get();
    context.file = this;
    context.lastDictionary = nullptr;
    context.input = &input;
    int result = parse(context);
    if (scanner->readFailed || scanner->failed) {
        // Whatever the parser made of a partly read file is not trusted.
        if (result == 0)
            dropContents();
        failure = OpenFailure::readError;
        result = 1;
    } else if (result == 2) {
        failure = OpenFailure::stackLimit;
    } else if (result != 0) {
        failure = scanner->headerFound ? OpenFailure::syntaxError : OpenFailure::notPdf;
    }
    if (result != 0) {
        input.close();
        return result;
    }
    // The scan stopped at end of file; later stream loads seek and read again.
    input.clear();
    orderTrailers();
    linkRevisions();
    applyStreamLengths();
    setupDecryption();
    return 0;
}

void PDFXFile::dropContents()
{
    for (int32_t i = 0; i <= objects.last; ++i) {
        PDFXObject *head = objects.items[i];
        objects.items[i] = nullptr;
        splitChain(head);
    }
    objects.clear(false);
    trailers.clear(true);
}

PDFXObject *PDFXFile::getObject(int32_t number) const
{
    return objects.at(number);
}

PDFXObject *PDFXFile::getTrailerValue(const char *key, bool resolve) const
{
    for (int32_t i = 0; i <= trailers.last; ++i) {
        const PDFXTrailer *trailer = trailers.items[i];
        if (trailer == nullptr || trailer->dictionary == nullptr)
            continue;
        PDFXObject *value = trailer->dictionary->lookup(key);
        if (value == nullptr)
            continue;
        if (resolve && value->type == PDFX_REFERENCE)
            return getObject(value->number);
        return value;
    }
    return nullptr;
}

void PDFXFile::orderTrailers()
{
    for (int32_t i = 0; i <= trailers.last; ++i) {
        if (trailers.items[i] != nullptr && trailers.items[i]->dictionary != nullptr)
            trailers.items[i]->dictionary->file = this;
    }
    const PDFXTrailer *newest = trailers.at(trailers.last);
    if (newest == nullptr)
        return;
    // The chain from the last startxref through the /Prev entries is moved to
    // the front, newest first. At each step the trailer taken is the one at
    // the lowest position (among those not yet taken) whose table starts at
    // the offset sought; it swaps places with the trailer at the front of the
    // rest. The positions of the trailers not yet taken are kept in one
    // ordered set per table offset, so each step costs a logarithm.
    std::unordered_map<int32_t, std::set<int32_t>> positionsAt;
    for (int32_t j = 0; j <= trailers.last; ++j) {
        const PDFXTrailer *candidate = trailers.items[j];
        if (candidate != nullptr && candidate->xref != nullptr)
            positionsAt[candidate->xref->offset].insert(j);
    }
    int32_t target = newest->startxref;
    for (int32_t i = 0; i <= trailers.last; ++i) {
        const auto found = positionsAt.find(target);
        if (found == positionsAt.end() || found->second.empty())
            break; // the target cannot change any more: the chain ends here
        const int32_t j = *found->second.begin();
        found->second.erase(found->second.begin());
        PDFXTrailer *candidate = trailers.items[j];
        if (j != i) {
            // The trailer at i moves to j.
            const PDFXTrailer *moved = trailers.items[i];
            if (moved != nullptr && moved->xref != nullptr) {
                std::set<int32_t> &positions = positionsAt[moved->xref->offset];
                positions.erase(i);
                positions.insert(j);
            }
            std::swap(trailers.items[i], trailers.items[j]);
        }
        const PDFXObject *prev =
            candidate->dictionary != nullptr ? candidate->dictionary->lookup("/Prev") : nullptr;
        if (prev != nullptr)
            target = truncateToInt32(prev->getNumber());
    }
}

void PDFXFile::linkRevisions()
{
    // Every definition, found by its number and offset. Where two definitions
    // of one number share an offset, the first in the chain is the one found.
    struct Definition {
        std::unique_ptr<PDFXObject> object;
        bool linked = false;
    };
    std::vector<Definition> definitions;
    std::unordered_map<uint64_t, size_t> byPlace;
    // Per number: the first definition in the file, and the newest linked one.
    std::vector<size_t> firstOf(static_cast<size_t>(objects.last + 1), SIZE_MAX);
    std::vector<PDFXObject *> previousOf(static_cast<size_t>(objects.last + 1), nullptr);
    const auto place = [](int32_t number, int32_t offset) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32) | static_cast<uint32_t>(offset);
    };
    for (int32_t i = 0; i <= objects.last; ++i) {
        PDFXObject *head = objects.items[i];
        if (head == nullptr)
            continue;
        objects.items[i] = nullptr;
        firstOf[static_cast<size_t>(i)] = definitions.size();
        for (std::unique_ptr<PDFXObject> &definition : splitChain(head)) {
            byPlace.try_emplace(place(i, definition->offset), definitions.size());
            definitions.push_back(Definition{std::move(definition), false});
        }
    }

    // Newest table first: each in-use entry links the definition at its
    // offset behind those of newer revisions.
    for (int32_t t = 0; t <= trailers.last; ++t) {
        const PDFXTrailer *trailer = trailers.items[t];
        if (trailer == nullptr || trailer->xref == nullptr)
            continue;
        const PDFXXRefTable &table = *trailer->xref;
        const int32_t last = std::min(table.last, objects.last);
        for (int32_t i = 0; i <= last; ++i) {
            const PDFXXRef *entry = table.items[i];
            if (entry == nullptr || entry->kind != PDFXREF_IN_USE ||
                firstOf[static_cast<size_t>(i)] == SIZE_MAX)
                continue;
            const auto found = byPlace.find(place(i, entry->offset));
            if (found == byPlace.end() || definitions[found->second].linked)
                continue;
            Definition &definition = definitions[found->second];
            definition.linked = true;
            PDFXObject *object = definition.object.release();
            object->file = this;
            PDFXObject *&previous = previousOf[static_cast<size_t>(i)];
            if (previous == nullptr)
                objects.put(i, object);
            else
                previous->nextRevision.reset(object);
            previous = object;
        }
    }

    // Without any matching entry the first definition in the file stays,
    // alone and without a file. Whatever no entry points at is destroyed with
    // the list.
    for (int32_t i = 0; i <= objects.last; ++i) {
        const size_t first = firstOf[static_cast<size_t>(i)];
        if (first != SIZE_MAX && previousOf[static_cast<size_t>(i)] == nullptr)
            objects.put(i, definitions[first].object.release());
    }
}

void PDFXFile::applyStreamLengths()
{
    for (int32_t i = 0; i <= objects.last; ++i) {
        PDFXObject *object = objects.items[i];
        if (object == nullptr || object->type != PDFX_STREAM)
            continue;
        auto *stream = static_cast<PDFXStream *>(object);
        if (stream->streamData == nullptr)
            continue;
        const PDFXObject *length = stream->lookup("/Length");
        if (length != nullptr && length->type == PDFX_REFERENCE)
            length = getObject(length->number);
        if (length == nullptr)
            continue;
        int32_t rawLength = truncateToInt32(length->getNumber());
        // A length from the file is only trusted as far as the file reaches: a
        // negative one gives no bytes and one beyond the end stops at the end.
        const int64_t available = static_cast<int64_t>(scannedSize) - stream->streamData->offset;
        if (rawLength < 0 || available <= 0)
            rawLength = 0;
        else if (rawLength > available)
            rawLength = static_cast<int32_t>(available);
        stream->streamData->rawLength = rawLength;
    }
}
