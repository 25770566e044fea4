#include "pdf/PDFXFile.h"

#include "pdf/BodyRepair.h"
#include "pdf/CheckedMath.h"
#include "pdf/NumberConversion.h"
#include "pdf/PDFLexer.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXIndirectReference.h"
#include "pdf/PDFXStream.h"
#include "pdf/PDFXValueCopy.h"
#include "pdf/ParseContext.h"
#include "pdf/ParserActions.h"
#include "pdf/XRefStreamReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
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
    const bool readError = scanner->readFailed || scanner->failed;
    const bool headerFound = scanner->headerFound;
    scanner.reset();
    if (readError) {
        // Whatever the parser made of a partly read file is not trusted.
        dropContents();
        failure = OpenFailure::readError;
        input.close();
        return 1;
    }
    if (result == 1 && headerFound) {
        // A damaged file: read from the objects of its body instead.
        const std::string message = parserMessage;
        if (repairWithPageTree()) {
            parserMessage.clear();
            return 0;
        }
        parserMessage = message;
    }
    if (result == 2) {
        failure = OpenFailure::stackLimit;
    } else if (result != 0) {
        failure = headerFound ? OpenFailure::syntaxError : OpenFailure::notPdf;
    }
    if (result != 0) {
        input.close();
        return result;
    }
    // The scan stopped at end of file; later stream loads seek and read again.
    input.clear();
    readXRefStreams();
    orderTrailers();
    linkRevisions();
    applyStreamLengths();
    setupDecryption();
    // Object streams are decoded (and decrypted) only now that the keys are known.
    // A /Length kept in one of them is known only now too.
    if (objectStreams != nullptr) {
        objectStreams->enabled = true;
        applyStreamLengths();
    }
    if (!hasPageTree()) {
        // The sections may point at the wrong places: a repair that finds a
        // page tree replaces what they gave; otherwise that stays.
        Contents normal;
        swapContents(normal);
        if (repairWithPageTree()) {
            dropChains(normal.objects);
        } else {
            swapContents(normal);
        }
    }
    return 0;
}

bool PDFXFile::hasPageTree() const
{
    const PDFXObject *root = getTrailerValue("/Root", true);
    if (root == nullptr || root->type != PDFX_DICTIONARY)
        return false;
    const PDFXObject *pages = root->lookup("/Pages");
    if (pages != nullptr && pages->type == PDFX_REFERENCE)
        pages = getObject(pages->number);
    return pages != nullptr && pages->type == PDFX_DICTIONARY;
}

bool PDFXFile::repairWithPageTree()
{
    dropContents();
    encryption = PDFXENC_NONE;
    fileKey.clear();
    crypt = CryptFilters();
    if (!repairFromBody(*this))
        return false;
    orderTrailers();
    applyStreamLengths();
    setupDecryption();
    // Objects inside the object streams of the body, where nothing else defines them.
    for (int32_t i = 0; i <= objects.last; ++i) {
        PDFXObject *object = objects.items[i];
        if (object == nullptr || object->type != PDFX_STREAM)
            continue;
        const PDFXObject *type = object->lookup("/Type");
        if (type == nullptr || type->getName() == nullptr || std::strcmp(type->getName(), "/ObjStm") != 0)
            continue;
        if (objectStreams == nullptr)
            objectStreams = std::make_unique<ObjectStreams>(*this);
        objectStreams->addMembersOf(i, *static_cast<PDFXStream *>(object));
    }
    if (objectStreams != nullptr) {
        objectStreams->enabled = true;
        applyStreamLengths();
        if (trailers.count() == 0)
            trailerFromObjectStreams();
    }
    if (hasPageTree())
        return true;
    dropContents();
    encryption = PDFXENC_NONE;
    fileKey.clear();
    crypt = CryptFilters();
    return false;
}

void PDFXFile::trailerFromObjectStreams()
{
    // Every member is read: the catalog is the last one found.
    int32_t catalog = -1;
    for (const int32_t number : objectStreams->pendingNumbers()) {
        const PDFXObject *object = getObject(number);
        const PDFXObject *type = object != nullptr ? object->lookup("/Type") : nullptr;
        if (object != nullptr && object->type == PDFX_DICTIONARY && type != nullptr &&
            type->getName() != nullptr && std::strcmp(type->getName(), "/Catalog") == 0)
            catalog = number;
    }
    if (catalog < 0)
        return;
    auto trailer = std::make_unique<PDFXTrailer>();
    trailer->dictionary = std::make_unique<PDFXDictionary>();
    auto root = std::make_unique<PDFXIndirectReference>();
    root->number = catalog;
    root->generation = 0;
    trailer->dictionary->add(PDFXDictionary::copyKey("/Root"), root.release());
    trailer->dictionary->file = this;
    trailers.add(trailer.release());
}

void PDFXFile::swapContents(Contents &other)
{
    std::swap(objects.items, other.objects.items);
    std::swap(objects.last, other.objects.last);
    std::swap(objects.capacity, other.objects.capacity);
    std::swap(trailers.items, other.trailers.items);
    std::swap(trailers.last, other.trailers.last);
    std::swap(trailers.capacity, other.trailers.capacity);
    std::swap(objectStreams, other.objectStreams);
    std::swap(encryption, other.encryption);
    std::swap(fileKey, other.fileKey);
    std::swap(crypt, other.crypt);
    std::swap(scannedSize, other.scannedSize);
}

void PDFXFile::dropChains(PDFXObjectArray &table)
{
    for (int32_t i = 0; i <= table.last; ++i) {
        PDFXObject *head = table.items[i];
        table.items[i] = nullptr;
        splitChain(head);
    }
    table.clear(false);
}

void PDFXFile::dropContents()
{
    dropChains(objects);
    trailers.clear(true);
    objectStreams.reset();
}

PDFXObject *PDFXFile::getObject(int32_t number) const
{
    if (objectStreams != nullptr && objectStreams->isPending(number))
        objectStreams->load(number);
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
    std::unordered_map<int64_t, std::set<int32_t>> positionsAt;
    for (int32_t j = 0; j <= trailers.last; ++j) {
        const PDFXTrailer *candidate = trailers.items[j];
        if (candidate != nullptr && candidate->xref != nullptr)
            positionsAt[candidate->xref->offset].insert(j);
    }
    int64_t target = newest->startxref;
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
            target = truncateToInt64(prev->getNumber());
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
    struct PlaceHash {
        size_t operator()(const std::pair<int32_t, int64_t> &place) const
        {
            return std::hash<int64_t>()(place.second) ^
                   (std::hash<int32_t>()(place.first) * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_map<std::pair<int32_t, int64_t>, size_t, PlaceHash> byPlace;
    // Per number: the first definition in the file, and the newest linked one.
    std::vector<size_t> firstOf(static_cast<size_t>(objects.last + 1), SIZE_MAX);
    std::vector<PDFXObject *> previousOf(static_cast<size_t>(objects.last + 1), nullptr);
    const auto place = [](int32_t number, int64_t offset) { return std::make_pair(number, offset); };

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
    // offset behind those of newer revisions. A compressed entry makes the
    // object stream's copy current when no newer revision defined the number;
    // it is read on demand, in front of the body definitions linked here.
    std::vector<bool> decided;
    for (int32_t t = 0; t <= trailers.last; ++t) {
        const PDFXTrailer *trailer = trailers.items[t];
        if (trailer == nullptr || trailer->xref == nullptr)
            continue;
        const PDFXXRefTable &table = *trailer->xref;
        for (int32_t i = 0; i <= table.last; ++i) {
            const PDFXXRef *entry = table.items[i];
            if (entry == nullptr)
                continue;
            if (entry->kind == PDFXREF_COMPRESSED) {
                // Current only when no newer revision defines the number.
                if (decided.size() <= static_cast<size_t>(i))
                    decided.resize(static_cast<size_t>(i) + 1, false);
                if (decided[static_cast<size_t>(i)])
                    continue;
                decided[static_cast<size_t>(i)] = true;
                if (objectStreams == nullptr)
                    objectStreams = std::make_unique<ObjectStreams>(*this);
                // A compressed entry's offset field holds its stream's object number.
                const std::optional<int32_t> stream = checkedCast<int32_t>(entry->offset);
                if (stream)
                    objectStreams->add(i, *stream, entry->index);
                continue;
            }
            if (entry->kind != PDFXREF_IN_USE || i > objects.last ||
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
            if (decided.size() <= static_cast<size_t>(i))
                decided.resize(static_cast<size_t>(i) + 1, false);
            decided[static_cast<size_t>(i)] = true;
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
        if (object != nullptr && object->type == PDFX_STREAM)
            applyStreamLength(*static_cast<PDFXStream *>(object));
    }
}

void PDFXFile::applyStreamLength(PDFXStream &stream)
{
    if (stream.streamData == nullptr)
        return;
    const PDFXObject *length = stream.lookup("/Length");
    if (length != nullptr && length->type == PDFX_REFERENCE)
        length = getObject(length->number);
    if (length == nullptr)
        return;
    int64_t rawLength = truncateToInt64(length->getNumber());
    // A length from the file is only trusted as far as the file reaches: a
    // negative one gives no bytes and one beyond the end stops at the end.
    const int64_t available = scannedSize - stream.streamData->offset;
    if (rawLength < 0 || available <= 0)
        rawLength = 0;
    else if (rawLength > available)
        rawLength = available;
    stream.streamData->rawLength = rawLength;
}

void PDFXFile::readXRefStreams()
{
    // Every definition that is a cross-reference stream, in file order.
    std::vector<PDFXStream *> streams;
    for (int32_t i = 0; i <= objects.last; ++i) {
        for (PDFXObject *o = objects.items[i]; o != nullptr; o = o->nextRevision.get()) {
            if (o->type != PDFX_STREAM)
                continue;
            const PDFXObject *type = o->lookup("/Type");
            if (type != nullptr && type->getName() != nullptr && std::strcmp(type->getName(), "/XRef") == 0)
                streams.push_back(static_cast<PDFXStream *>(o));
        }
    }
    if (streams.empty())
        return;
    std::sort(streams.begin(), streams.end(),
              [](const PDFXStream *a, const PDFXStream *b) { return a->offset < b->offset; });
    std::unordered_map<int64_t, PDFXStream *> streamAt;
    for (PDFXStream *stream : streams)
        streamAt.try_emplace(stream->offset, stream);
    std::unordered_set<const PDFXStream *> claimed;
    int64_t slotBudget = kXRefSlotBudget;

    // Reads a stream's entries into table. The document's decryption is not
    // set up yet, and a cross-reference stream is never encrypted anyway.
    const auto readInto = [&](PDFXStream &stream, PDFXXRefTable &table) {
        applyStreamLength(stream);
        PDFXFile *const owner = stream.file;
        stream.file = this;
        const bool read = readXRefStream(stream, table, slotBudget);
        stream.file = owner;
        return read;
    };

    // Hybrid files: the stream a classic trailer names in /XRefStm fills in
    // the entries its table leaves free or empty.
    for (int32_t t = 0; t <= trailers.last; ++t) {
        PDFXTrailer *trailer = trailers.items[t];
        if (trailer == nullptr || trailer->xref == nullptr || trailer->dictionary == nullptr)
            continue;
        const PDFXObject *position = trailer->dictionary->lookup("/XRefStm");
        if (position == nullptr || position->type != PDFX_NUMBER)
            continue;
        const auto found = streamAt.find(truncateToInt64(position->getNumber()));
        if (found == streamAt.end() || claimed.count(found->second) != 0)
            continue;
        claimed.insert(found->second);
        PDFXXRefTable extra;
        if (!readInto(*found->second, extra))
            continue;
        PDFXXRefTable &table = *trailer->xref;
        for (int32_t i = 0; i <= extra.last; ++i) {
            PDFXXRef *entry = extra.items[i];
            PDFXXRef *present = table.at(i);
            if (entry == nullptr || (present != nullptr && present->kind != PDFXREF_FREE))
                continue;
            if (!reserveSlot(table, i, &slotBudget))
                continue;
            extra.items[i] = nullptr;
            table.put(i, entry);
            delete present;
        }
    }

    // Revisions that end in a stream: the one at the offset startxref gives,
    // or else the last one not yet taken before the revision's startxref.
    const auto adopt = [&](PDFXTrailer &trailer, PDFXStream &stream) {
        claimed.insert(&stream);
        auto table = std::make_unique<PDFXXRefTable>();
        table->offset = stream.offset;
        if (stream.dictionary == nullptr || !readInto(stream, *table))
            return;
        trailer.xref = std::move(table);
        trailer.dictionary = copyDictionary(*stream.dictionary);
    };
    for (int32_t t = 0; t <= trailers.last; ++t) {
        PDFXTrailer *trailer = trailers.items[t];
        if (trailer == nullptr || trailer->xref != nullptr || trailer->dictionary != nullptr)
            continue;
        const auto found = streamAt.find(trailer->startxref);
        if (found != streamAt.end() && claimed.count(found->second) == 0)
            adopt(*trailer, *found->second);
    }
    // The streams not yet taken, by offset, so that each search is a lookup.
    std::set<std::pair<int64_t, PDFXStream *>> unclaimed;
    for (PDFXStream *stream : streams) {
        if (claimed.count(stream) == 0)
            unclaimed.emplace(static_cast<int64_t>(stream->offset), stream);
    }
    for (int32_t t = 0; t <= trailers.last; ++t) {
        PDFXTrailer *trailer = trailers.items[t];
        if (trailer == nullptr || trailer->xref != nullptr || trailer->dictionary != nullptr)
            continue;
        auto before = unclaimed.lower_bound({trailer->position, nullptr});
        if (before == unclaimed.begin())
            continue;
        --before;
        PDFXStream *stream = before->second;
        unclaimed.erase(before);
        adopt(*trailer, *stream);
    }

    // Sections that a /Prev names but after which no revision ends (the main
    // section of a linearized file) become trailers of their own, placed
    // before the others so that the last trailer of the file stays the newest.
    std::vector<PDFXTrailer *> named;
    std::vector<const PDFXTrailer *> pending;
    for (int32_t t = 0; t <= trailers.last; ++t) {
        if (trailers.items[t] != nullptr && trailers.items[t]->dictionary != nullptr)
            pending.push_back(trailers.items[t]);
    }
    while (!pending.empty()) {
        const PDFXTrailer *trailer = pending.back();
        pending.pop_back();
        const PDFXObject *prev = trailer->dictionary->lookup("/Prev");
        if (prev == nullptr || prev->type != PDFX_NUMBER)
            continue;
        const auto found = streamAt.find(truncateToInt64(prev->getNumber()));
        if (found == streamAt.end() || claimed.count(found->second) != 0)
            continue;
        auto earlier = std::make_unique<PDFXTrailer>();
        adopt(*earlier, *found->second);
        if (earlier->dictionary == nullptr)
            continue;
        pending.push_back(earlier.get());
        named.push_back(earlier.release());
    }
    if (!named.empty()) {
        Array<PDFXTrailer *> all;
        for (PDFXTrailer *trailer : named) {
            reserveAppend(all);
            all.add(trailer);
        }
        for (int32_t t = 0; t <= trailers.last; ++t) {
            reserveAppend(all);
            all.add(trailers.items[t]);
            trailers.items[t] = nullptr;
        }
        trailers.clear(false);
        std::swap(trailers.items, all.items);
        std::swap(trailers.last, all.last);
        std::swap(trailers.capacity, all.capacity);
    }
}
