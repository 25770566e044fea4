// Lazy, cached decoding of a stream's bytes: loading the raw bytes from the
// document's input, decrypting them, and walking the /Filter chain. It lives
// with the filters because the PDF value layer must not depend on them.
#include "pdf/PDFXStream.h"

#include "filters/BitmapRegistry.h"
#include "filters/DdbMarker.h"
#include "filters/Filter.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXStreamData.h"
#include "pdf/SecurityHandler.h"

#include <cstring>
#include <new>

namespace
{

// A DdbMarker buffer holds the handle of a registered bitmap. Dropping the
// buffer must not strand that bitmap; once someone has taken the handle the
// registry no longer knows it and releasing does nothing.
void releaseHeldBitmap(const PDFXStreamData &holder)
{
    if (holder.length != DdbMarker || holder.data == nullptr)
        return;
    BitmapHandle handle = 0;
    std::memcpy(&handle, holder.data.get(), sizeof handle);
    BitmapRegistry::release(handle);
}

const PDFXDictionary *asDictionary(const PDFXObject *value)
{
    if (value == nullptr || value->type != PDFX_DICTIONARY)
        return nullptr;
    return static_cast<const PDFXDictionary *>(value);
}

// Runs one filter over the held bytes and, on success, holds its output.
bool applyOne(PDFXStreamData &holder, const PDFXObject *filterName, const PDFXDictionary *params)
{
    // An entry that is not a name (a number, a reference, ...) names no filter.
    if (filterName == nullptr || filterName->type != PDFX_NAME || filterName->getName() == nullptr)
        return false;
    // A /Crypt filter was applied when the raw bytes were decrypted.
    if (std::strcmp(filterName->getName(), "/Crypt") == 0) {
        ++holder.filtersApplied;
        return true;
    }
    FilterBuffer output;
    int32_t outputLength = 0;
    if (!applyFilter(filterName->getName(), params, holder.data.get(), holder.length, output, outputLength))
        return false;
    if (output == nullptr) {
        // A successful filter with nothing to give still leaves an (empty)
        // buffer, so that the chain does not fall back to "not loaded".
        output.reset(new (std::nothrow) unsigned char[1]);
        if (output == nullptr)
            return false;
        outputLength = 0;
    }
    holder.replaceData(std::move(output), outputLength);
    ++holder.filtersApplied;
    return true;
}

} // namespace

PDFXStreamData::~PDFXStreamData()
{
    releaseHeldBitmap(*this);
}

bool PDFXStreamData::loadRawData()
{
    if (source == nullptr || offset < 0 || rawLength < 0)
        return false;
    std::istream &in = *source;
    // An earlier failed read must not make this one fail too.
    in.clear();

    // rawLength comes from the file: compare it with what the file holds
    // before allocating, so that a huge /Length cannot allocate gigabytes.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (in.fail() || size < 0 || offset > size || rawLength > size - offset) {
        in.clear();
        return false;
    }
    in.seekg(offset, std::ios::beg);

    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[rawLength > 0 ? rawLength : 1]);
    if (bytes == nullptr)
        return false;
    if (rawLength > 0)
        in.read(reinterpret_cast<char *>(bytes.get()), rawLength);
    if (in.fail()) {
        in.clear();
        return false;
    }
    releaseHeldBitmap(*this);
    data = std::move(bytes);
    length = rawLength;
    filtersApplied = 0;
    return true;
}

void PDFXStreamData::replaceData(std::unique_ptr<unsigned char[]> bytes, int32_t count)
{
    if (source == nullptr && bytes == nullptr && count == 0)
        return;
    releaseHeldBitmap(*this);
    const bool empty = bytes == nullptr;
    data = std::move(bytes);
    length = count;
    if (empty)
        filtersApplied = -1;
}

bool PDFXStream::decode()
{
    if (streamData == nullptr)
        return false;
    PDFXStreamData &holder = *streamData;
    if (holder.filtersApplied == -1) {
        if (!holder.loadRawData())
            return false;
        if (holder.length > 0)
            holder.length = static_cast<int32_t>(
                decryptObjectBytes(this, holder.data.get(), static_cast<size_t>(holder.length)));
    }

    const PDFXObject *filter = lookup("/Filter");
    if (filter == nullptr)
        return true;

    if (filter->type == PDFX_NAME) {
        if (holder.filtersApplied != 0)
            return true;
        return applyOne(holder, filter, asDictionary(lookup("/DecodeParms")));
    }

    if (filter->type == PDFX_ARRAY) {
        const auto &filters = static_cast<const PDFXArray *>(filter)->items;
        const PDFXObject *parms = lookup("/DecodeParms");
        const PDFXArray *paramList =
            parms != nullptr && parms->type == PDFX_ARRAY ? static_cast<const PDFXArray *>(parms) : nullptr;
        for (int32_t i = holder.filtersApplied; i < filters.count(); ++i) {
            const PDFXDictionary *params =
                paramList != nullptr ? asDictionary(paramList->items.at(i)) : nullptr;
            if (!applyOne(holder, filters.at(i), params))
                return false;
        }
        return true;
    }

    // Any other kind of /Filter (a reference, a number, ...) leaves the bytes as they are.
    return true;
}

unsigned char *PDFXStream::getDecodedData()
{
    if (!decode())
        return nullptr;
    return streamData->data.get();
}

int32_t PDFXStream::getDecodedLength()
{
    if (!decode())
        return 0;
    return streamData->length;
}

void PDFXStream::releaseDecodedData()
{
    if (streamData == nullptr || streamData->source == nullptr)
        return;
    streamData->replaceData(nullptr, 0);
}
