// Opens arbitrary bytes as a PDF document and reads every value it holds:
// every object and its older definitions (those of object streams included),
// every string, name and number, and the dictionaries of the trailers and
// streams. Stream data is only decoded where opening needs it (cross-reference
// and object streams).
#include "filters/FilterDecoder.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXStream.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// The bytes live in an anonymous in-memory file that open reaches by path.
int memoryFile()
{
    static const int fd = memfd_create("open_fuzzer", 0);
    return fd;
}

bool writeInput(const uint8_t *data, size_t size)
{
    const int fd = memoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
        return false;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Reads every value below root without recursion (nesting can be deep).
void walk(PDFXFile &file, PDFXObject *root)
{
    static const char *const streamKeys[] = {"/Length", "/Filter",     "/DecodeParms",
                                             "/Type",   "/Subtype",    "/Width",
                                             "/Height", "/ColorSpace", "/BitsPerComponent"};
    std::vector<PDFXObject *> pending{root};
    while (!pending.empty()) {
        PDFXObject *value = pending.back();
        pending.pop_back();
        if (value == nullptr)
            continue;
        (void)value->getNumber();
        (void)value->getName();
        (void)value->findFile();
        (void)value->indirectAncestor();
        switch (value->type) {
        case PDFX_STRING:
            (void)value->getString();
            break;
        case PDFX_REFERENCE:
            (void)file.getObject(value->number);
            break;
        case PDFX_ARRAY: {
            const auto &items = static_cast<PDFXArray *>(value)->items;
            for (int32_t i = 0; i <= items.last; ++i)
                pending.push_back(items.at(i));
            break;
        }
        case PDFX_DICTIONARY: {
            const auto &entries = static_cast<PDFXDictionary *>(value)->entries;
            for (int32_t i = 0; i <= entries.last; ++i) {
                const PDFXDictEntry *entry = entries.at(i);
                if (entry != nullptr) {
                    (void)value->lookup(entry->key.get());
                    pending.push_back(entry->value.get());
                }
            }
            break;
        }
        case PDFX_STREAM: {
            auto *stream = static_cast<PDFXStream *>(value);
            for (const char *key : streamKeys) {
                PDFXObject *found = stream->lookup(key);
                if (found != nullptr && found->type == PDFX_REFERENCE)
                    (void)file.getObject(found->number);
            }
            pending.push_back(stream->dictionary.get());
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!writeInput(data, size))
        return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(memoryFile());
    PDFXFile file;
    file.decoder = &FilterDecoder::standard();
    if (file.open(path.c_str()) != 0)
        return 0;
    for (const char *key : {"/Root", "/Info", "/Encrypt", "/ID", "/Size", "/Prev"})
        (void)file.getTrailerValue(key, true);
    // Objects of object streams may have numbers beyond the body's.
    int32_t highest = file.objects.last + 1;
    for (int32_t i = 0; i <= file.trailers.last; ++i) {
        const PDFXTrailer *trailer = file.trailers.at(i);
        if (trailer != nullptr && trailer->xref != nullptr && trailer->xref->last >= highest)
            highest = trailer->xref->last + 1;
    }
    for (int32_t i = -1; i <= highest; ++i) {
        for (PDFXObject *definition = file.getObject(i); definition != nullptr;
             definition = definition->nextRevision.get())
            walk(file, definition);
    }
    for (int32_t i = 0; i <= file.trailers.last; ++i) {
        PDFXTrailer *trailer = file.trailers.at(i);
        if (trailer != nullptr)
            walk(file, trailer->dictionary.get());
    }
    return 0;
}
