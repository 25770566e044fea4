// PDFXStreamData: the bytes of one stream, raw or partly decoded.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>

class PDFXStreamData
{
  public:
    PDFXStreamData() = default;
    PDFXStreamData(const PDFXStreamData &) = delete;
    PDFXStreamData &operator=(const PDFXStreamData &) = delete;
    // Releases a bitmap still registered under a held DdbMarker handle.
    virtual ~PDFXStreamData();

    // Reads rawLength bytes at offset from source into data; false when they
    // cannot all be read.
    bool loadRawData();
    // Frees the held bytes and takes bytes (count of them) in their place; a
    // null buffer returns the data to "not loaded". Does nothing for in-memory
    // data when bytes is null and count 0.
    void replaceData(std::unique_ptr<unsigned char[]> bytes, int32_t count);

    // Byte count of data; DdbMarker when data holds a bitmap handle.
    int32_t length = 0;
    std::unique_ptr<unsigned char[]> data;
    // -1 raw bytes not loaded, 0 raw bytes held, k > 0 the first k filters applied.
    int32_t filtersApplied = 0;
    // The document's input, lent; stream bytes are read from it on demand.
    std::istream *source = nullptr;
    // File position of the first raw byte.
    int32_t offset = 0;
    // Raw byte count, from the stream's /Length.
    int32_t rawLength = 0;
};
