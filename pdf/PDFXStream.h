// PDFXStream: a stream's dictionary and its data.
#pragma once

#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXObject.h"
#include "pdf/PDFXStreamData.h"

#include <cstdint>
#include <memory>

class PDFXStream : public PDFXObject
{
  public:
    PDFXStream() : PDFXObject(PDFX_STREAM) {}

    PDFXObject *lookup(const char *key) const override
    {
        return dictionary != nullptr ? dictionary->lookup(key) : nullptr;
    }

    // Lazy, cached decoding through the stream's filters. The bytes belong to
    // the stream and live until releaseDecodedData.
    unsigned char *getDecodedData();
    int32_t getDecodedLength();
    void releaseDecodedData();
    // Brings the held bytes to the fully decoded state: loads and decrypts the
    // raw bytes when none are held, then applies the filters not yet applied.
    // A chain that failed at a filter resumes there on the next call.
    bool decode();

    std::unique_ptr<PDFXDictionary> dictionary;
    std::unique_ptr<PDFXStreamData> streamData;
};
