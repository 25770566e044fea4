#include "pdf/PDFXFile.h"

#include "pdf/NumberConversion.h"
#include "pdf/PDFLexer.h"
#include "pdf/PDFXStream.h"
#include "pdf/ParseContext.h"

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <memory>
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
    int32_t target = newest->startxref;
    for (int32_t i = 0; i <= trailers.last; ++i) {
        for (int32_t j = i; j <= trailers.last; ++j) {
            PDFXTrailer *candidate = trailers.items[j];
            if (candidate == nullptr || candidate->xref == nullptr || candidate->xref->offset != target)
                continue;
            std::swap(trailers.items[i], trailers.items[j]);
            const PDFXObject *prev =
                candidate->dictionary != nullptr ? candidate->dictionary->lookup("/Prev") : nullptr;
            if (prev != nullptr)
                target = truncateToInt32(prev->getNumber());
            break;
        }
    }
}

void PDFXFile::linkRevisions()
{
    for (int32_t i = 0; i <= objects.last; ++i) {
        PDFXObject *head = objects.items[i];
        if (head == nullptr)
            continue;
        objects.items[i] = nullptr;
        std::vector<std::unique_ptr<PDFXObject>> definitions = splitChain(head);
        std::vector<PDFXObject *> candidates;
        for (const auto &definition : definitions)
            candidates.push_back(definition.get());
        std::vector<bool> linked(definitions.size(), false);
        PDFXObject *previous = nullptr;

        for (int32_t t = 0; t <= trailers.last; ++t) {
            const PDFXTrailer *trailer = trailers.items[t];
            if (trailer == nullptr || trailer->xref == nullptr)
                continue;
            const PDFXXRef *entry = trailer->xref->at(i);
            if (entry == nullptr || entry->kind != PDFXREF_IN_USE)
                continue;
            size_t k = 0;
            while (k < candidates.size() && candidates[k]->offset != entry->offset)
                ++k;
            if (k == candidates.size() || linked[k])
                continue;
            linked[k] = true;
            PDFXObject *found = definitions[k].release();
            found->file = this;
            if (previous == nullptr)
                objects.put(i, found);
            else
                previous->nextRevision.reset(found);
            previous = found;
        }

        // Without any matching entry the first definition in the file stays,
        // alone and without a file.
        if (previous == nullptr)
            objects.put(i, definitions.front().release());
        // Whatever no entry points at is destroyed with the list.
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
