#include "pdf/BodyRepair.h"

#include "pdf/PDFLexer.h"
#include "pdf/PDFParserGrammar.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXIndirectReference.h"
#include "pdf/PDFXStream.h"
#include "pdf/PDFXValueCopy.h"
#include "pdf/ParseContext.h"
#include "pdf/ParserActions.h"

#include <cstring>
#include <memory>

namespace
{

// False when /Type is absent or has no name text, so untyped objects can be asked too.
bool hasType(const PDFXObject &value, const char *type)
{
    const PDFXObject *entry = value.lookup("/Type");
    return entry != nullptr && entry->getName() != nullptr && std::strcmp(entry->getName(), type) == 0;
}

} // namespace

bool repairFromBody(PDFXFile &file)
{
    file.input.clear();
    file.input.seekg(0);
    if (!file.input.good())
        return false;
    PDFLexer scanner(&file.input);
    ParseContext context;
    context.scanner = &scanner;
    context.input = &file.input;
    context.singleValue = true;

    std::unique_ptr<PDFXDictionary> trailer;
    int64_t trailerAt = -1;
    int32_t catalog = -1;
    bool objectStreamFound = false;

    // Tokens between objects are only looked at: a name's text is freed.
    const auto next = [&scanner](TokenValue &value) {
        const int scanned = scanner.nextToken(value);
        if (scanned == NAME) {
            delete[] value.text;
            value.text = nullptr;
        }
        return scanned;
    };
    TokenValue token;
    int code = next(token);
    while (code != 0) {
        if (code != OBJ_HEADER && code != TRAILER) {
            code = next(token);
            continue;
        }
        const TokenValue header = token;
        context.value = nullptr;
        context.lastToken = 0;
        const int result = parse(context);
        std::unique_ptr<PDFXObject> value(context.value);
        context.value = nullptr;
        if (result == 0 && value != nullptr) {
            if (code == TRAILER) {
                if (value->type == PDFX_DICTIONARY) {
                    trailer.reset(static_cast<PDFXDictionary *>(value.release()));
                    trailerAt = header.tokenOffset;
                }
            } else if (header.first >= 0 && header.first <= kMaxObjectNumber) {
                value->number = static_cast<int32_t>(header.first);
                value->generation = clampToInt32(header.second);
                value->offset = header.tokenOffset;
                value->file = &file;
                const bool isCatalog = value->type == PDFX_DICTIONARY && hasType(*value, "/Catalog");
                if (value->type == PDFX_STREAM && hasType(*value, "/XRef") && value->offset > trailerAt) {
                    const auto *stream = static_cast<const PDFXStream *>(value.get());
                    if (stream->dictionary != nullptr) {
                        trailer = copyDictionary(*stream->dictionary);
                        trailerAt = value->offset;
                    }
                }
                if (isCatalog)
                    catalog = value->number;
                if (value->type == PDFX_STREAM && hasType(*value, "/ObjStm"))
                    objectStreamFound = true;
                storeObject(file.objects, value.release());
            }
        }
        // An object header or trailer keyword read as the lookahead of the
        // value (the value was not closed) starts the next one.
        if (context.lastToken == OBJ_HEADER || context.lastToken == TRAILER) {
            code = context.lastToken;
            token = context.lastValue;
            token.text = nullptr;
        } else {
            code = next(token);
        }
        if (code == TRAILER)
            token.tokenOffset = scanner.tokenStart;
    }
    file.input.clear();
    if (scanner.readFailed || scanner.failed) {
        file.dropContents();
        return false;
    }
    file.scannedSize = scanner.position;

    // The trailer must lead to a catalog; the one found in the body stands in.
    if (trailer == nullptr) {
        // Without a trailer or catalog in the body, the catalog may still be
        // among the objects of an object stream: the caller looks there.
        if (catalog < 0) {
            if (!objectStreamFound) {
                file.dropContents();
                return false;
            }
            return true;
        }
        trailer = std::make_unique<PDFXDictionary>();
    }
    const PDFXObject *root = trailer->lookup("/Root");
    const PDFXObject *rootObject =
        root != nullptr && root->type == PDFX_REFERENCE ? file.objects.at(root->number) : nullptr;
    if (catalog >= 0 && (rootObject == nullptr || !hasType(*rootObject, "/Catalog"))) {
        auto reference = std::make_unique<PDFXIndirectReference>();
        reference->number = catalog;
        reference->generation = 0;
        // A later entry of the same key is never found: the new one goes first.
        auto fixed = std::make_unique<PDFXDictionary>();
        fixed->add(PDFXDictionary::copyKey("/Root"), reference.release());
        for (int32_t i = 0; i <= trailer->entries.last; ++i) {
            PDFXDictEntry *entry = trailer->entries.items[i];
            if (entry == nullptr || std::strcmp(entry->key.get(), "/Root") == 0)
                continue;
            fixed->add(entry->key.release(), entry->value.release());
        }
        trailer = std::move(fixed);
    }
    auto revision = std::make_unique<PDFXTrailer>();
    revision->dictionary = std::move(trailer);
    revision->dictionary->file = &file;
    file.trailers.add(revision.release());
    return true;
}
