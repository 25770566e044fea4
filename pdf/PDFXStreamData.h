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
    virtual ~PDFXStreamData() = default;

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
