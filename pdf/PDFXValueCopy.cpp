/*
 * Duplicates a tree of values in two steps: copyShallow makes one node, leaving containers empty,
 * and copyValue fills those containers from a work list of source and target pairs. Each child is
 * added to its container before its pair is queued, so the finished tree hangs from the root.
 */
#include "pdf/PDFXValueCopy.h"

#include "pdf/PDFXArray.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXIndirectReference.h"
#include "pdf/PDFXName.h"
#include "pdf/PDFXNull.h"
#include "pdf/PDFXNumber.h"
#include "pdf/PDFXString.h"

#include <cstring>
#include <vector>

namespace
{

// Copies by length instead of stopping at a zero, because string bytes may contain zeros. The
// terminator is extra: length 0 still yields a one-byte buffer, allocated with new[].
char *copyText(const char *text, size_t length)
{
    char *copy = new char[length + 1];
    if (length > 0)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Arrays and dictionaries nest as deep as the parser allowed; the copy walks
// them with an explicit list so that no depth reaches the call stack.
struct Pending {
    const PDFXObject *source;
    PDFXObject *target;
};

PDFXObject *copyShallow(const PDFXObject &value)
{
    switch (value.type) {
    case PDFX_BOOLEAN: {
        auto *copy = new PDFXBoolean;
        copy->value = static_cast<const PDFXBoolean &>(value).value;
        return copy;
    }
    case PDFX_NUMBER:
        return new PDFXNumber(value.getNumber());
    case PDFX_STRING: {
        const auto &string = static_cast<const PDFXString &>(value);
        auto *copy = new PDFXString;
        copy->text.reset(copyText(string.text != nullptr ? string.text.get() : "", string.length));
        copy->length = string.text != nullptr ? string.length : 0;
        // The flag must travel with the bytes: without it, text already decrypted would be
        // decrypted again by the copy's first getString.
        copy->decrypted = string.decrypted;
        return copy;
    }
    case PDFX_NAME: {
        auto *copy = new PDFXName;
        const char *name = value.getName() != nullptr ? value.getName() : "";
        copy->text.reset(copyText(name, std::strlen(name)));
        return copy;
    }
    case PDFX_ARRAY:
        return new PDFXArray;
    case PDFX_DICTIONARY:
        return new PDFXDictionary;
    case PDFX_REFERENCE: {
        auto *copy = new PDFXIndirectReference;
        // For a reference these two fields name the target, so they are part of the value and are
        // carried over.
        copy->number = value.number;
        copy->generation = value.generation;
        return copy;
    }
    // A stream ends up here as well; copyValue then queues it but does not descend into its
    // dictionary.
    default:
        return new PDFXNull;
    }
}

} // namespace

std::unique_ptr<PDFXObject> copyValue(const PDFXObject &value)
{
    std::unique_ptr<PDFXObject> root(copyShallow(value));
    std::vector<Pending> pending{{&value, root.get()}};
    while (!pending.empty()) {
        // Taken by value, since pop_back destroys the element and later push_back calls may move
        // the list.
        const Pending next = pending.back();
        pending.pop_back();
        if (next.source->type == PDFX_ARRAY) {
            const auto &items = static_cast<const PDFXArray *>(next.source)->items;
            auto *target = static_cast<PDFXArray *>(next.target);
            for (int32_t i = 0; i <= items.last; ++i) {
                // Empty slots are dropped: for A, null, B only A and B are added.
                if (items.items[i] == nullptr)
                    continue;
                PDFXObject *copy = copyShallow(*items.items[i]);
                target->add(copy);
                // Scalars are queued too and simply match neither branch when popped. Working from
                // the back affects which container is filled next, not the order of elements.
                pending.push_back({items.items[i], copy});
            }
        } else if (next.source->type == PDFX_DICTIONARY) {
            const auto &entries = static_cast<const PDFXDictionary *>(next.source)->entries;
            auto *target = static_cast<PDFXDictionary *>(next.target);
            for (int32_t i = 0; i <= entries.last; ++i) {
                const PDFXDictEntry *entry = entries.items[i];
                if (entry == nullptr || entry->key == nullptr || entry->value == nullptr)
                    continue;
                PDFXObject *copy = copyShallow(*entry->value);
                target->add(copyText(entry->key.get(), std::strlen(entry->key.get())), copy);
                pending.push_back({entry->value.get(), copy});
            }
        }
    }
    return root;
}

std::unique_ptr<PDFXDictionary> copyDictionary(const PDFXDictionary &dictionary)
{
    std::unique_ptr<PDFXObject> copy = copyValue(dictionary);
    // The downcast holds because copyShallow answers PDFX_DICTIONARY with a PDFXDictionary;
    // release passes ownership on without freeing the tree.
    return std::unique_ptr<PDFXDictionary>(static_cast<PDFXDictionary *>(copy.release()));
}
