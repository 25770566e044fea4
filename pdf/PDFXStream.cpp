// Lazy, cached decoding of a stream's bytes: loading the raw bytes from the
// document's input, decrypting them, and walking the /Filter chain through
// the document's decoder.
#include "pdf/PDFXStream.h"

#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXStreamData.h"
#include "pdf/SecurityHandler.h"
#include "pdf/StreamDecoder.h"

#include <cstring>

namespace
{

const PDFXDictionary *asDictionary(const PDFXObject *value)
{
    if (value == nullptr || value->type != PDFX_DICTIONARY)
        return nullptr;
    return static_cast<const PDFXDictionary *>(value);
}

// Runs one filter over the held bytes and, on success, holds its output. The
// last filter of the chain stops after limit bytes; every other filter, and
// the last one when the caller asked for the whole stream, fails beyond the
// decoder's cap.
bool applyOne(const StreamDecoder &decoder, PDFXStreamData &holder, const PDFXObject *filterName,
              const PDFXDictionary *params, bool last, size_t limit)
{
    // An entry that is not a name (a number, a reference, ...) names no filter.
    if (filterName == nullptr || filterName->type != PDFX_NAME || filterName->getName() == nullptr)
        return false;
    // A /Crypt filter was applied when the raw bytes were decrypted.
    if (std::strcmp(filterName->getName(), "/Crypt") == 0) {
        ++holder.filtersApplied;
        return true;
    }
    const bool limited = last && limit < decoder.outputCap;
    DecodedBytes output;
    if (!decoder.apply(filterName->getName(), params, holder.data.get(), holder.length,
                       limited ? limit : decoder.outputCap, output))
        return false;
    if (output.truncated && !limited)
        return false;
    if (output.data == nullptr) {
        // A successful filter with nothing to give still leaves an (empty)
        // buffer, so that the chain does not fall back to "not loaded".
        output.data = ByteBuffer::allocate(1);
        if (output.data == nullptr)
            return false;
        output.length = 0;
    }
    holder.replaceData(std::move(output.data), output.length);
    ++holder.filtersApplied;
    if (last) {
        holder.truncated = output.truncated;
        holder.decodeInfo = output.info;
    }
    return true;
}

} // namespace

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

    ByteBuffer bytes = ByteBuffer::allocate(static_cast<size_t>(rawLength));
    if (bytes == nullptr)
        return false;
    if (rawLength > 0)
        in.read(reinterpret_cast<char *>(bytes.get()), rawLength);
    if (in.fail()) {
        in.clear();
        return false;
    }
    data = std::move(bytes);
    length = static_cast<size_t>(rawLength);
    filtersApplied = 0;
    truncated = false;
    decodeInfo = DecodeInfo();
    return true;
}

void PDFXStreamData::replaceData(ByteBuffer bytes, size_t count)
{
    if (source == nullptr && bytes == nullptr && count == 0)
        return;
    const bool empty = bytes == nullptr;
    data = std::move(bytes);
    length = count;
    if (empty) {
        filtersApplied = -1;
        truncated = false;
        decodeInfo = DecodeInfo();
    }
}

const StreamDecoder *PDFXStream::findDecoder() const
{
    const PDFXFile *owner = findFile();
    if (owner != nullptr && owner->decoder != nullptr)
        return owner->decoder;
    return streamData != nullptr ? streamData->decoder : nullptr;
}

bool PDFXStream::decode(size_t limit)
{
    if (streamData == nullptr)
        return false;
    PDFXStreamData &holder = *streamData;
    // Data cut short for an earlier caller is decoded again for one that
    // needs more, when the raw bytes can be read again.
    if (holder.truncated && holder.filtersApplied > 0 && limit > holder.length && holder.source != nullptr)
        holder.replaceData(nullptr, 0);
    if (holder.filtersApplied == -1) {
        if (!holder.loadRawData())
            return false;
        if (holder.length > 0)
            holder.length = decryptObjectBytes(this, holder.data.get(), holder.length);
    }

    const PDFXObject *filter = lookup("/Filter");
    if (filter == nullptr)
        return true;

    if (filter->type == PDFX_NAME) {
        if (holder.filtersApplied != 0)
            return true;
        const StreamDecoder *decoder = findDecoder();
        return decoder != nullptr &&
               applyOne(*decoder, holder, filter, asDictionary(lookup("/DecodeParms")), true, limit);
    }

    if (filter->type == PDFX_ARRAY) {
        const auto &filters = static_cast<const PDFXArray *>(filter)->items;
        if (holder.filtersApplied >= filters.count())
            return true;
        const StreamDecoder *decoder = findDecoder();
        if (decoder == nullptr)
            return false;
        const PDFXObject *parms = lookup("/DecodeParms");
        const PDFXArray *paramList =
            parms != nullptr && parms->type == PDFX_ARRAY ? static_cast<const PDFXArray *>(parms) : nullptr;
        for (int32_t i = holder.filtersApplied; i < filters.count(); ++i) {
            const PDFXDictionary *params =
                paramList != nullptr ? asDictionary(paramList->items.at(i)) : nullptr;
            if (!applyOne(*decoder, holder, filters.at(i), params, i + 1 == filters.count(), limit))
                return false;
        }
        return true;
    }

    // Any other kind of /Filter (a reference, a number, ...) leaves the bytes as they are.
    return true;
}

unsigned char *PDFXStream::getDecodedData(size_t limit)
{
    if (!decode(limit))
        return nullptr;
    return streamData->data.get();
}

size_t PDFXStream::getDecodedLength(size_t limit)
{
    if (!decode(limit))
        return 0;
    return streamData->length;
}

void PDFXStream::releaseDecodedData()
{
    if (streamData == nullptr || streamData->source == nullptr)
        return;
    streamData->replaceData(nullptr, 0);
}
