// Builders of PDF values for the content tests: small values written inline,
// and a document whose numbered objects are set by hand, for references.
#pragma once

#include "pdf/PDFXArray.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXIndirectReference.h"
#include "pdf/PDFXName.h"
#include "pdf/PDFXNumber.h"
#include "pdf/PDFXStream.h"
#include "pdf/PDFXString.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace pv
{

inline char *copy(const std::string &text)
{
    char *out = new char[text.size() + 1];
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

inline PDFXObject *num(double value)
{
    return new PDFXNumber(value);
}

inline PDFXObject *name(const std::string &text)
{
    auto *value = new PDFXName();
    value->text.reset(copy(text));
    return value;
}

inline PDFXObject *boolean(bool flag)
{
    auto *value = new PDFXBoolean();
    value->value = flag ? 1 : 0;
    return value;
}

inline PDFXObject *ref(int number)
{
    auto *value = new PDFXIndirectReference();
    value->number = number;
    value->generation = 0;
    return value;
}

inline PDFXArray *arr(std::initializer_list<PDFXObject *> items)
{
    auto *value = new PDFXArray();
    for (PDFXObject *item : items)
        value->add(item);
    return value;
}

inline PDFXArray *nums(std::initializer_list<double> items)
{
    auto *value = new PDFXArray();
    for (double item : items)
        value->add(num(item));
    return value;
}

using Entries = std::initializer_list<std::pair<const char *, PDFXObject *>>;

inline PDFXDictionary *dict(Entries entries)
{
    auto *value = new PDFXDictionary();
    for (const auto &entry : entries)
        value->add(copy(entry.first), entry.second);
    return value;
}

// A stream held in memory: its bytes are already decoded (no /Filter).
inline PDFXStream *stream(Entries entries, const std::string &data)
{
    auto *value = new PDFXStream();
    value->dictionary.reset(dict(entries));
    value->dictionary->parent = value;
    value->streamData = std::make_unique<PDFXStreamData>();
    value->streamData->data = ByteBuffer::allocate(data.size() + 1);
    std::memcpy(value->streamData->data.get(), data.data(), data.size());
    value->streamData->length = static_cast<int32_t>(data.size());
    value->streamData->filtersApplied = 0;
    return value;
}

// A document whose objects are placed by number.
class Document : public PDFXFile
{
  public:
    // Takes ownership; returns the value for convenience.
    template <typename T> T *set(int number, T *value)
    {
        value->number = number;
        value->generation = 0;
        value->file = this;
        objects.put(number, value);
        return value;
    }
};

} // namespace pv
