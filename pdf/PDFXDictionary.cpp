#include "pdf/PDFXDictionary.h"

#include <cstring>
#include <utility>

PDFXObject *PDFXDictionary::lookup(const char *key) const
{
    if (key == nullptr)
        return nullptr;
    for (int32_t i = 0; i <= entries.last; ++i) {
        const PDFXDictEntry *entry = entries.items[i];
        if (entry != nullptr && entry->key != nullptr && std::strcmp(entry->key.get(), key) == 0)
            return entry->value.get();
    }
    return nullptr;
}

void PDFXDictionary::add(char *key, PDFXObject *value)
{
    // value must not be null, as it is dereferenced here.
    value->parent = this;
    entries.add(new PDFXDictEntry(key, value));
}

void PDFXDictionary::add(NameText key, PDFXObject *value)
{
    value->parent = this;
    entries.add(new PDFXDictEntry(std::move(key), value));
}

char *PDFXDictionary::copyKey(const char *key)
{
    char *copy = new char[std::strlen(key) + 1];
    std::strcpy(copy, key);
    return copy;
}
