#include "content/InlineImage.h"

#include "content/ContentTokenizer.h"
#include "content/NumberText.h"
#include "content/PdfValue.h"
#include "content/StringToken.h"
#include "pdf/CheckedMath.h"
#include "pdf/HexEscapes.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXIndirectReference.h"
#include "pdf/PDFXName.h"
#include "pdf/PDFXNull.h"
#include "pdf/PDFXNumber.h"
#include "pdf/PDFXStream.h"
#include "pdf/PDFXString.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

namespace
{

// Values nested deeper than this in an inline dictionary are read as null.
constexpr int maxNesting = 32;

struct Abbreviation {
    const char *shortName;
    const char *fullName;
};

constexpr Abbreviation keyNames[] = {
    {"/BPC", "/BitsPerComponent"},
    {"/CS", "/ColorSpace"},
    {"/D", "/Decode"},
    {"/DP", "/DecodeParms"},
    {"/F", "/Filter"},
    {"/H", "/Height"},
    {"/IM", "/ImageMask"},
    {"/I", "/Interpolate"},
    {"/W", "/Width"},
    {"/L", "/Length"},
};

constexpr Abbreviation filterNames[] = {
    {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"},  {"/LZW", "/LZWDecode"}, {"/Fl", "/FlateDecode"},
    {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"},
};

constexpr Abbreviation colorSpaceNames[] = {
    {"/G", "/DeviceGray"}, {"/RGB", "/DeviceRGB"}, {"/CMYK", "/DeviceCMYK"}, {"/I", "/Indexed"}};

const char *expand(const char *name, const Abbreviation *table, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(name, table[i].shortName) == 0)
            return table[i].fullName;
    }
    return name;
}

template <size_t N> const char *expand(const char *name, const Abbreviation (&table)[N])
{
    return expand(name, table, N);
}

char *copyText(const char *text)
{
    const size_t length = std::strlen(text);
    char *copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

PDFXName *makeName(const char *text)
{
    auto *name = new PDFXName();
    name->text.reset(copyText(text));
    return name;
}

PDFXString *makeString(const std::string &bytes)
{
    auto *string = new PDFXString();
    string->text.reset(new char[bytes.size() + 1]);
    std::memcpy(string->text.get(), bytes.data(), bytes.size());
    string->text[bytes.size()] = '\0';
    string->length = bytes.size();
    // The bytes come from content that is already decrypted.
    string->decrypted = true;
    return string;
}

// A copy of a value from the file's resources, owned by the caller; references
// stay references, so that what they name is still looked up in the file.
PDFXObject *copyValue(PDFXObject *value, int depth)
{
    if (value == nullptr || depth > maxNesting)
        return new PDFXNull();
    switch (value->type) {
    case PDFX_NUMBER:
        return new PDFXNumber(value->getNumber());
    case PDFX_NAME:
        return makeName(value->getName() != nullptr ? value->getName() : "/");
    case PDFX_BOOLEAN: {
        auto *copy = new PDFXBoolean();
        copy->value = static_cast<PDFXBoolean *>(value)->value;
        return copy;
    }
    case PDFX_STRING: {
        auto *source = static_cast<PDFXString *>(value);
        source->getString(); // decrypted in place first
        return makeString(source->text != nullptr ? std::string(source->text.get(), source->length) : "");
    }
    case PDFX_REFERENCE: {
        auto *copy = new PDFXIndirectReference();
        copy->number = value->number;
        copy->generation = value->generation;
        return copy;
    }
    case PDFX_ARRAY: {
        auto *copy = new PDFXArray();
        const PDFXArray *source = static_cast<PDFXArray *>(value);
        for (int32_t i = 0; i < source->items.count(); ++i)
            copy->add(copyValue(source->items.at(i), depth + 1));
        return copy;
    }
    case PDFX_DICTIONARY: {
        auto *copy = new PDFXDictionary();
        const PDFXDictionary *source = static_cast<PDFXDictionary *>(value);
        for (int32_t i = 0; i < source->entries.count(); ++i) {
            const PDFXDictEntry *entry = source->entries.at(i);
            if (entry != nullptr && entry->key != nullptr)
                copy->add(copyText(entry->key.get()), copyValue(entry->value.get(), depth + 1));
        }
        return copy;
    }
    default:
        // A stream cannot be a direct value of a resource dictionary.
        return new PDFXNull();
    }
}

// Reads inline dictionary values from the tokens.
class ValueReader
{
  public:
    explicit ValueReader(ContentTokenizer &source) : tokens(source) {}

    // The next token; null at the end of the content.
    const char *take()
    {
        if (!pending.empty()) {
            held.swap(pending);
            pending.clear();
            return held.c_str();
        }
        const char *token = tokens.next();
        if (token == nullptr)
            return nullptr;
        held.assign(token);
        return held.c_str();
    }
    void putBack(const char *token) { pending.assign(token); }

    // The value that starts with token; null for a token that starts none
    // ("]", ">>", an operator).
    PDFXObject *value(const char *token, int depth)
    {
        if (token[0] == '/') {
            std::string name(token);
            decodeName(name.data(), name.data());
            return makeName(name.c_str());
        }
        if (token[0] == '(' || (token[0] == '<' && token[1] != '<'))
            return makeString(stringTokenBytes(token));
        if (std::strcmp(token, "true") == 0 || std::strcmp(token, "false") == 0) {
            auto *flag = new PDFXBoolean();
            flag->value = token[0] == 't' ? 1 : 0;
            return flag;
        }
        if (std::strcmp(token, "null") == 0)
            return new PDFXNull();
        if (isNumberToken(token))
            return new PDFXNumber(textToDouble(token));
        if (std::strcmp(token, "[") == 0)
            return array(depth);
        if (std::strcmp(token, "<<") == 0)
            return dictionary(depth);
        return nullptr;
    }

    // Entries up to ">>" (or, for the image's own dictionary, up to ID).
    PDFXDictionary *dictionary(int depth, const char *end = ">>")
    {
        auto *read = new PDFXDictionary();
        for (const char *token = take(); token != nullptr; token = take()) {
            if (std::strcmp(token, end) == 0) {
                closed = true;
                return read;
            }
            if (token[0] != '/')
                continue; // a stray value where a key belongs
            std::string key(token);
            decodeName(key.data(), key.data());
            const char *valueToken = take();
            if (valueToken == nullptr)
                break;
            if (std::strcmp(valueToken, end) == 0) {
                closed = true;
                return read;
            }
            PDFXObject *item = depth < maxNesting ? value(valueToken, depth + 1) : nullptr;
            if (item == nullptr) {
                // An operator or a closing token where a value belongs: the
                // key has no value, and the token is looked at again.
                putBack(valueToken);
                continue;
            }
            read->add(copyText(key.c_str()), item);
        }
        closed = false;
        return read;
    }

    PDFXArray *array(int depth)
    {
        auto *read = new PDFXArray();
        for (const char *token = take(); token != nullptr; token = take()) {
            if (std::strcmp(token, "]") == 0)
                return read;
            if (std::strcmp(token, "ID") == 0 || std::strcmp(token, ">>") == 0) {
                putBack(token);
                return read;
            }
            PDFXObject *item = depth < maxNesting ? value(token, depth + 1) : nullptr;
            if (item != nullptr)
                read->add(item);
        }
        return read;
    }

    bool closed = false;

  private:
    static bool isNumberToken(const char *token)
    {
        const char first = token[0];
        return (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.';
    }

    ContentTokenizer &tokens;
    std::string held;
    std::string pending;
};

// Replaces a name value by its full form from table (in place).
void expandName(PDFXObject *value, const Abbreviation *table, size_t count)
{
    if (value == nullptr || value->type != PDFX_NAME || value->getName() == nullptr)
        return;
    const char *full = expand(value->getName(), table, count);
    if (full != value->getName())
        static_cast<PDFXName *>(value)->text.reset(copyText(full));
}

// The colour space value with its names expanded, a resource name replaced by
// a copy of the resource. Takes ownership of value and returns the value to
// keep in its place.
PDFXObject *expandColorSpace(PDFXFile *file, PDFXObject *value, PDFXDictionary *colorSpaces, int depth)
{
    if (value == nullptr || depth > 4)
        return value;
    if (value->type == PDFX_NAME && value->getName() != nullptr) {
        const char *full = expand(value->getName(), colorSpaceNames);
        if (full != value->getName()) {
            static_cast<PDFXName *>(value)->text.reset(copyText(full));
            return value;
        }
        PDFXObject *resource = colorSpaces != nullptr ? colorSpaces->lookup(value->getName()) : nullptr;
        if (resource == nullptr)
            return value;
        delete value;
        return copyValue(resource, 0);
    }
    if (value->type == PDFX_ARRAY) {
        auto *array = static_cast<PDFXArray *>(value);
        if (array->items.count() > 0) {
            expandName(array->items.at(0), colorSpaceNames, std::size(colorSpaceNames));
            const char *family = array->items.at(0)->getName();
            // The base of an Indexed space may be abbreviated or named too.
            if (family != nullptr && std::strcmp(family, "/Indexed") == 0 && array->items.count() > 1) {
                PDFXObject *base = expandColorSpace(file, array->items.at(1), colorSpaces, depth + 1);
                base->parent = array;
                array->items.put(1, base);
            }
        }
    }
    return value;
}

// Replaces the value of key in dictionary, which takes ownership.
void replaceValue(PDFXDictionary &dictionary, const char *key, PDFXObject *(*change)(PDFXObject *, void *),
                  void *context)
{
    for (int32_t i = 0; i < dictionary.entries.count(); ++i) {
        PDFXDictEntry *entry = dictionary.entries.at(i);
        if (entry == nullptr || entry->key == nullptr || std::strcmp(entry->key.get(), key) != 0)
            continue;
        PDFXObject *changed = change(entry->value.release(), context);
        if (changed != nullptr)
            changed->parent = &dictionary;
        entry->value.reset(changed);
        return;
    }
}

// Components per sample of a colour space value as expanded above; 0 when unknown.
int32_t componentCount(PDFXFile *file, const PDFXObject *space)
{
    const PDFXObject *value = space;
    if (value != nullptr && value->type == PDFX_REFERENCE)
        value = resolveValue(file, const_cast<PDFXObject *>(value));
    const char *family = nullptr;
    if (value != nullptr && value->type == PDFX_NAME)
        family = value->getName();
    else if (value != nullptr && value->type == PDFX_ARRAY &&
             static_cast<const PDFXArray *>(value)->items.count() > 0)
        family = static_cast<const PDFXArray *>(value)->items.at(0)->getName();
    if (family == nullptr)
        return 0;
    if (std::strcmp(family, "/DeviceGray") == 0 || std::strcmp(family, "/CalGray") == 0 ||
        std::strcmp(family, "/Indexed") == 0 || std::strcmp(family, "/Separation") == 0)
        return 1;
    if (std::strcmp(family, "/DeviceRGB") == 0 || std::strcmp(family, "/CalRGB") == 0 ||
        std::strcmp(family, "/Lab") == 0)
        return 3;
    if (std::strcmp(family, "/DeviceCMYK") == 0)
        return 4;
    if (std::strcmp(family, "/ICCBased") == 0 && value->type == PDFX_ARRAY &&
        static_cast<const PDFXArray *>(value)->items.count() > 1) {
        double n = 0;
        const PDFXObject *profile = resolveValue(file, static_cast<const PDFXArray *>(value)->items.at(1));
        if (profile != nullptr && readNumber(file, profile->lookup("/N"), n) && n >= 1 && n <= 32)
            return static_cast<int32_t>(n);
    }
    return 0;
}

bool isWhite(const char *p, const char *end)
{
    return p >= end || isContentSpace(*p);
}

// Whether an EI at p (with white space before it) ends the data: white space
// after it, then the end of the content or a token that can be an operand or
// an operator (printable bytes, not too long).
bool plausibleEnd(const char *p, const char *end)
{
    if (p + 2 > end || p[0] != 'E' || p[1] != 'I' || !isWhite(p + 2, end))
        return false;
    const char *next = p + 2;
    while (next < end && isContentSpace(*next))
        ++next;
    if (next >= end)
        return true;
    int printable = 0;
    for (const char *q = next; q < end && !isContentSpace(*q); ++q) {
        const auto byte = static_cast<unsigned char>(*q);
        if (byte < 0x21 || byte > 0x7e)
            return false;
        if (++printable > 64)
            return false;
    }
    return true;
}

// The EI after white space at at, when there is one: the position of the E.
const char *eiAfter(const char *at, const char *end)
{
    const char *p = at;
    while (p < end && isContentSpace(*p))
        ++p;
    if (p + 2 <= end && p[0] == 'E' && p[1] == 'I' && isWhite(p + 2, end))
        return p;
    return nullptr;
}

// Where the data of the last filter ends for the filters whose end of data
// can be seen without decoding; null when it cannot be told.
const char *filterDataEnd(const char *filter, const char *start, const char *end)
{
    if (std::strcmp(filter, "/ASCIIHexDecode") == 0) {
        const void *mark = std::memchr(start, '>', static_cast<size_t>(end - start));
        return mark != nullptr ? static_cast<const char *>(mark) + 1 : nullptr;
    }
    if (std::strcmp(filter, "/ASCII85Decode") == 0) {
        for (const char *p = start; p + 1 < end; ++p) {
            if (p[0] == '~' && p[1] == '>')
                return p + 2;
        }
        return nullptr;
    }
    if (std::strcmp(filter, "/RunLengthDecode") == 0) {
        for (const char *p = start; p < end;) {
            const auto run = static_cast<unsigned char>(*p);
            if (run == 128)
                return p + 1;
            const size_t step = run < 128 ? size_t{run} + 2 : 2;
            if (step > static_cast<size_t>(end - p))
                return nullptr;
            p += step;
        }
        return nullptr;
    }
    if (std::strcmp(filter, "/DCTDecode") == 0) {
        for (const char *p = start; p + 1 < end; ++p) {
            if (static_cast<unsigned char>(p[0]) == 0xff && static_cast<unsigned char>(p[1]) == 0xd9)
                return p + 2;
        }
        return nullptr;
    }
    return nullptr;
}

// The name of the first filter (the one applied to the data as stored).
const char *firstFilter(const PDFXDictionary &dictionary)
{
    const PDFXObject *filter = dictionary.lookup("/Filter");
    if (filter != nullptr && filter->type == PDFX_ARRAY) {
        const auto *list = static_cast<const PDFXArray *>(filter);
        filter = list->items.count() > 0 ? list->items.at(0) : nullptr;
    }
    return filter != nullptr && filter->type == PDFX_NAME ? filter->getName() : nullptr;
}

bool hasFilter(const PDFXDictionary &dictionary)
{
    const PDFXObject *filter = dictionary.lookup("/Filter");
    if (filter == nullptr)
        return false;
    if (filter->type == PDFX_ARRAY)
        return static_cast<const PDFXArray *>(filter)->items.count() > 0;
    return filter->type == PDFX_NAME;
}

// The bytes an unfiltered image's grid needs; 0 when they cannot be told.
size_t gridBytes(PDFXFile *file, const PDFXDictionary &dictionary)
{
    double width = 0;
    double height = 0;
    double bits = 0;
    if (!readNumber(file, dictionary.lookup("/Width"), width) ||
        !readNumber(file, dictionary.lookup("/Height"), height))
        return 0;
    const PDFXObject *mask = dictionary.lookup("/ImageMask");
    const bool isMask =
        mask != nullptr && mask->type == PDFX_BOOLEAN && static_cast<const PDFXBoolean *>(mask)->value != 0;
    int32_t components = 1;
    if (isMask) {
        bits = 1;
    } else {
        if (!readNumber(file, dictionary.lookup("/BitsPerComponent"), bits))
            return 0;
        components = componentCount(file, dictionary.lookup("/ColorSpace"));
    }
    if (components <= 0 || width < 1 || height < 1 || bits < 1 || bits > 16 || width > 1e9 || height > 1e9)
        return 0;
    const auto columns = static_cast<uint64_t>(width);
    const auto rows = static_cast<uint64_t>(height);
    uint64_t rowBits = 0;
    uint64_t total = 0;
    if (!checkedMultiply(columns, static_cast<uint64_t>(components) * static_cast<uint64_t>(bits), rowBits) ||
        !checkedMultiply((rowBits + 7) / 8, rows, total) || total > SIZE_MAX)
        return 0;
    return static_cast<size_t>(total);
}

} // namespace

std::unique_ptr<PDFXStream> readInlineImage(PDFXFile *file, ContentTokenizer &tokens,
                                            PDFXDictionary *colorSpaces)
{
    ValueReader reader(tokens);
    std::unique_ptr<PDFXDictionary> dictionary(reader.dictionary(0, "ID"));
    if (!reader.closed)
        return nullptr;

    // Full key names; the filter and colour-space values with full names too.
    for (int32_t i = 0; i < dictionary->entries.count(); ++i) {
        PDFXDictEntry *entry = dictionary->entries.at(i);
        if (entry == nullptr || entry->key == nullptr)
            continue;
        const char *full = expand(entry->key.get(), keyNames);
        if (full != entry->key.get())
            entry->key.reset(copyText(full));
    }
    replaceValue(
        *dictionary, "/Filter",
        [](PDFXObject *value, void *) -> PDFXObject * {
            expandName(value, filterNames, std::size(filterNames));
            if (value != nullptr && value->type == PDFX_ARRAY) {
                auto *list = static_cast<PDFXArray *>(value);
                for (int32_t k = 0; k < list->items.count(); ++k)
                    expandName(list->items.at(k), filterNames, std::size(filterNames));
            }
            return value;
        },
        nullptr);
    struct SpaceContext {
        PDFXFile *file;
        PDFXDictionary *colorSpaces;
    } spaceContext{file, colorSpaces};
    replaceValue(
        *dictionary, "/ColorSpace",
        [](PDFXObject *value, void *context) -> PDFXObject * {
            auto *found = static_cast<SpaceContext *>(context);
            return expandColorSpace(found->file, value, found->colorSpaces, 0);
        },
        &spaceContext);

    // The data starts after the single white-space byte that ends ID.
    const char *start = tokens.position();
    const char *end = tokens.limit();
    if (start < end && isContentSpace(*start))
        ++start;
    const char *dataEnd = nullptr;
    const char *ei = nullptr;
    double declared = -1;
    if (readNumber(file, dictionary->lookup("/Length"), declared) && declared >= 0 &&
        declared <= static_cast<double>(end - start)) {
        const char *candidate = start + static_cast<size_t>(declared);
        if ((ei = eiAfter(candidate, end)) != nullptr)
            dataEnd = candidate;
    }
    if (dataEnd == nullptr && hasFilter(*dictionary)) {
        const char *filter = firstFilter(*dictionary);
        const char *candidate = filter != nullptr ? filterDataEnd(filter, start, end) : nullptr;
        if (candidate != nullptr && (ei = eiAfter(candidate, end)) != nullptr)
            dataEnd = candidate;
    } else if (dataEnd == nullptr) {
        const size_t needed = gridBytes(file, *dictionary);
        if (needed > 0 && needed <= static_cast<size_t>(end - start)) {
            const char *candidate = start + needed;
            if ((ei = eiAfter(candidate, end)) != nullptr)
                dataEnd = candidate;
        }
    }
    if (dataEnd == nullptr) {
        for (const char *p = start; p + 1 < end; ++p) {
            if (p[0] == 'E' && p[1] == 'I' && (p == start || isContentSpace(p[-1])) && plausibleEnd(p, end)) {
                ei = p;
                // The white space before EI belongs to neither.
                dataEnd = p > start ? p - 1 : p;
                break;
            }
        }
    }
    if (dataEnd == nullptr) {
        tokens.moveTo(end);
        return nullptr;
    }
    tokens.moveTo(ei + 2);

    const auto length = static_cast<size_t>(dataEnd - start);
    auto stream = std::make_unique<PDFXStream>();
    stream->streamData = std::make_unique<PDFXStreamData>();
    stream->streamData->data = ByteBuffer::copyOf(start, length);
    if (stream->streamData->data == nullptr)
        return nullptr;
    stream->streamData->length = length;
    stream->streamData->rawLength = static_cast<int64_t>(length);
    stream->streamData->filtersApplied = 0;
    // The file lends its stream decoder. The data is never decrypted: it is
    // held in memory (never loaded from the file) and came from content text
    // that was decrypted already.
    stream->file = file;
    dictionary->parent = stream.get();
    stream->dictionary = std::move(dictionary);
    return stream;
}
