// PDFXStream: a stream's dictionary and its data.
#pragma once

#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXObject.h"
#include "pdf/PDFXStreamData.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class StreamDecoder;

class PDFXStream : public PDFXObject
{
  public:
    // No limit beyond the decoder's cap.
    static constexpr size_t wholeStream = SIZE_MAX;

    PDFXStream() : PDFXObject(PDFX_STREAM) {}

    PDFXObject *lookup(const char *key) const override
    {
        return dictionary != nullptr ? dictionary->lookup(key) : nullptr;
    }

    // Lazy, cached decoding through the stream's filters (decode with the same
    // limit). The bytes belong to the stream and live until releaseDecodedData.
    unsigned char *getDecodedData(size_t limit = wholeStream);
    size_t getDecodedLength(size_t limit = wholeStream);
    void releaseDecodedData();
    // Brings the held bytes to the fully decoded state: loads and decrypts the
    // raw bytes when none are held, then applies the filters not yet applied
    // through the decoder of the owning document. A chain that failed at a
    // filter resumes there on the next call. With a limit, the last filter
    // stops after limit bytes (the held data is then marked truncated), so a
    // caller that needs only the start of the data does not decode the rest;
    // a later call that needs more decodes again from the raw bytes. Whole
    // decoded data beyond the decoder's output cap is refused.
    bool decode(size_t limit = wholeStream);
    // The decoder of the owning document, lent; null when the stream belongs
    // to no document or the document has none (then only streams without
    // filters decode).
    const StreamDecoder *findDecoder() const;

    std::unique_ptr<PDFXDictionary> dictionary;
    std::unique_ptr<PDFXStreamData> streamData;
};
