// PDFXStreamData: the bytes of one stream, raw or partly decoded.
#pragma once

#include "pdf/ByteBuffer.h"
#include "pdf/DecodeInfo.h"

#include <cstddef>
#include <cstdint>
#include <istream>

class StreamDecoder;

class PDFXStreamData
{
  public:
    PDFXStreamData() = default;
    PDFXStreamData(const PDFXStreamData &) = delete;
    PDFXStreamData &operator=(const PDFXStreamData &) = delete;
    virtual ~PDFXStreamData() = default;

    // Reads rawLength bytes at offset from source into data; false when they
    // cannot all be read.
    bool loadRawData();
    // Frees the held bytes and takes bytes (count of them) in their place; a
    // null buffer returns the data to "not loaded". Does nothing for in-memory
    // data when bytes is null and count 0.
    void replaceData(ByteBuffer bytes, size_t count);

    // Byte count of data.
    size_t length = 0;
    ByteBuffer data;
    // -1 raw bytes not loaded, 0 raw bytes held, k > 0 the first k filters applied.
    int32_t filtersApplied = 0;
    // The held bytes are the first length bytes of the decoded data only: a
    // caller asked for no more (PDFXStream::decode with a limit).
    bool truncated = false;
    // After the last filter: what it said about its samples (components, bits,
    // size, alpha), for image data whose dictionary may leave them out.
    DecodeInfo decodeInfo;
    // The document's input, lent; stream bytes are read from it on demand.
    std::istream *source = nullptr;
    // The decoder of the document that read the stream, lent. A definition
    // that no cross-reference entry points at belongs to no document, yet its
    // filters still run through this one.
    const StreamDecoder *decoder = nullptr;
    // File position of the first raw byte.
    int64_t offset = 0;
    // Raw byte count, from the stream's /Length.
    int64_t rawLength = 0;
};
