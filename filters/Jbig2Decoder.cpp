/*
 * Decodes embedded JBIG2 data to packed 1-bit rows, with jbig2dec doing the parsing. jbig2Decode
 * finds the optional globals stream and passes its decoded bytes to decodeJbig2, which turns them
 * into a global context and then decodes the page against it. Both contexts draw on one
 * CountingAllocator, so the cap covers globals and page together. That allocator lives on the
 * stack of decodeJbig2 and has to outlast both contexts, which are freed before it returns.
 */
#include "filters/Jbig2Decoder.h"

#include "filters/Filter.h"
#include "filters/OutputBuffer.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXIndirectReference.h"
#include "pdf/PDFXStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <jbig2.h>

namespace
{

// jbig2dec's allocations, counted against a cap. Each block carries its size
// in front of it.
struct CountingAllocator {
    Jbig2Allocator functions; // first, so that jbig2dec's pointer is ours
    // Sum of the sizes of the live blocks, without their headers. It stays at or below cap, so cap
    // - used cannot wrap.
    size_t used;
    size_t cap;
};

// Room for a size_t, and a multiple of 16 so that the address handed out keeps malloc's usual
// alignment.
constexpr size_t blockHeader = 16;

CountingAllocator *countingOf(Jbig2Allocator *allocator)
{
    return reinterpret_cast<CountingAllocator *>(allocator);
}

void *allocateBlock(Jbig2Allocator *allocator, size_t size)
{
    CountingAllocator *counting = countingOf(allocator);
    if (size > counting->cap - counting->used)
        return nullptr;
    auto *block = static_cast<unsigned char *>(std::malloc(size + blockHeader));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    counting->used += size;
    return block + blockHeader;
}

void freeBlock(Jbig2Allocator *allocator, void *pointer)
{
    if (pointer == nullptr)
        return;
    unsigned char *block = static_cast<unsigned char *>(pointer) - blockHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    countingOf(allocator)->used -= size;
    std::free(block);
}

// Charges only the difference: with used at 100, a block growing from 40 to 70 needs 30 free and
// leaves used at 130. On failure the old block stays valid and counted.
void *reallocateBlock(Jbig2Allocator *allocator, void *pointer, size_t size)
{
    if (pointer == nullptr)
        return allocateBlock(allocator, size);
    CountingAllocator *counting = countingOf(allocator);
    unsigned char *block = static_cast<unsigned char *>(pointer) - blockHeader;
    size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    // Testing size > old first keeps the subtraction from wrapping; shrinking is not held against
    // the cap.
    if (size > old && size - old > counting->cap - counting->used)
        return nullptr;
    auto *moved = static_cast<unsigned char *>(std::realloc(block, size + blockHeader));
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, &size, sizeof size);
    counting->used = counting->used - old + size;
    return moved + blockHeader;
}

// jbig2dec's messages are not shown; without a callback it would print them.
void quiet(void *, const char *, Jbig2Severity, uint32_t) {}

// The decoded bytes of the /JBIG2Globals stream, or null. A globals stream
// that is itself JBIG2 data is refused, so that no stream decodes itself.
PDFXStream *globalsStream(const PDFXDictionary *params)
{
    // A missing or unusable entry gives null, which means that decoding goes on without globals,
    // not that the image fails.
    const PDFXObject *value = params != nullptr ? params->lookup("/JBIG2Globals") : nullptr;
    if (value == nullptr || value->type != PDFX_REFERENCE)
        return nullptr;
    const PDFXFile *file = params->findFile();
    if (file == nullptr)
        return nullptr;
    PDFXObject *target = file->getObject(static_cast<const PDFXIndirectReference *>(value)->number);
    if (target == nullptr || target->type != PDFX_STREAM)
        return nullptr;
    const PDFXObject *filter = target->lookup("/Filter");
    auto isJbig2 = [](const PDFXObject *name) {
        return name != nullptr && name->type == PDFX_NAME && name->getName() != nullptr &&
               std::strcmp(name->getName(), "/JBIG2Decode") == 0;
    };
    if (isJbig2(filter))
        return nullptr;
    // A filter chain is refused wherever the JBIG2 name stands in it, not just in first place.
    if (filter != nullptr && filter->type == PDFX_ARRAY) {
        const auto &names = static_cast<const PDFXArray *>(filter)->items;
        for (int32_t i = 0; i < names.count(); ++i) {
            if (isJbig2(names.at(i)))
                return nullptr;
        }
    }
    return static_cast<PDFXStream *>(target);
}

} // namespace

bool decodeJbig2(const unsigned char *input, size_t inputLength, const unsigned char *globals,
                 size_t globalsLength, size_t outputLimit, DecodedBytes &output, size_t memoryCap)
{
    output = DecodedBytes();
    if (input == nullptr || inputLength == 0)
        return false;
    CountingAllocator allocator{{allocateBlock, freeBlock, reallocateBlock}, 0, memoryCap};

    Jbig2GlobalCtx *globalContext = nullptr;
    if (globals != nullptr && globalsLength > 0) {
        Jbig2Ctx *context =
            jbig2_ctx_new(&allocator.functions, JBIG2_OPTIONS_EMBEDDED, nullptr, quiet, nullptr);
        if (context == nullptr)
            return false;
        // Damaged globals still give what they define.
        jbig2_data_in(context, globals, globalsLength);
        // This call turns the context into the global one, so the context is not freed separately.
        globalContext = jbig2_make_global_ctx(context);
    }
    Jbig2Ctx *context =
        jbig2_ctx_new(&allocator.functions, JBIG2_OPTIONS_EMBEDDED, globalContext, quiet, nullptr);
    bool ok = false;
    if (context != nullptr) {
        jbig2_data_in(context, input, inputLength);
        // PDF streams leave out the end-of-page segment, so the page is closed by hand; otherwise
        // jbig2_page_out might find no finished page.
        jbig2_complete_page(context);
        Jbig2Image *page = jbig2_page_out(context);
        if (page != nullptr && page->width > 0 && page->height > 0 && page->data != nullptr) {
            const size_t rowBytes = (size_t(page->width) + 7) / 8;
            const uint64_t total = uint64_t(rowBytes) * page->height;
            // A page 17 pixels wide has rows of 3 bytes. With 10 rows and a limit of 8, wanted is
            // 8 of 30, copied as 3, 3 and 2 bytes and marked truncated.
            const size_t wanted = static_cast<size_t>(std::min<uint64_t>(total, outputLimit));
            OutputBuffer out(wanted, wanted);
            if (!out.failed()) {
                unsigned char *row = out.end();
                for (size_t done = 0, y = 0; done < wanted; ++y) {
                    const size_t count = std::min(rowBytes, wanted - done);
                    // Source rows lie stride bytes apart, while the output packs them at rowBytes.
                    const unsigned char *source = page->data + y * page->stride;
                    for (size_t i = 0; i < count; ++i)
                        row[done + i] = static_cast<unsigned char>(~source[i]);
                    done += count;
                }
                out.commit(wanted);
                if (total > wanted)
                    out.markTruncated();
                ok = out.finish(output);
                output.info.components = 1;
                output.info.bitsPerComponent = 1;
                output.info.width = page->width;
                output.info.height = page->height;
            }
            // The page goes back to the context it came from, so this has to precede freeing that
            // context.
            jbig2_release_page(context, page);
        }
        jbig2_ctx_free(context);
    }
    // The page context uses the global one while it lives, so the global one goes last.
    if (globalContext != nullptr)
        jbig2_global_ctx_free(globalContext);
    if (!ok)
        output = DecodedBytes();
    return ok;
}

bool jbig2Decode(const PDFXDictionary *params, const unsigned char *input, size_t inputLength,
                 size_t outputLimit, DecodedBytes &output)
{
    const unsigned char *globals = nullptr;
    size_t globalsLength = 0;
    if (PDFXStream *stream = globalsStream(params); stream != nullptr) {
        globals = stream->getDecodedData();
        // Null data gives length 0, and decodeJbig2 then skips the globals step.
        globalsLength = globals != nullptr ? stream->getDecodedLength() : 0;
    }
    return decodeJbig2(input, inputLength, globals, globalsLength, outputLimit, output);
}
