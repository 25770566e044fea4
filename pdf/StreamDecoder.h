// StreamDecoder: what the PDF layer needs to decode stream data, one filter at
// a time. The filters implement it; whoever opens a document lends one to it
// (PDFXFile::decoder) and the document's streams decode through it.
#pragma once

#include "pdf/ByteBuffer.h"
#include "pdf/DecodeInfo.h"

#include <cstddef>

class PDFXDictionary;

// The result of one filter.
struct DecodedBytes {
    ByteBuffer data;
    size_t length = 0;
    // The data decodes to more than the output limit; data holds the first
    // outputLimit bytes.
    bool truncated = false;
    DecodeInfo info;
};

class StreamDecoder
{
  public:
    // Largest decoded stream a document holds unless the decoder says otherwise.
    static constexpr size_t defaultOutputCap = size_t(1) << 30;

    explicit StreamDecoder(size_t cap = defaultOutputCap) : outputCap(cap) {}
    StreamDecoder(const StreamDecoder &) = delete;
    StreamDecoder &operator=(const StreamDecoder &) = delete;
    virtual ~StreamDecoder() = default;

    // Applies the filter with the full name filterName ("/FlateDecode") and its
    // /DecodeParms dictionary params (may be null) to inputLength bytes of
    // input, producing at most outputLimit bytes: data that decodes to more
    // stops there and is marked truncated. False for an unknown filter, data
    // that cannot be decoded, or memory that cannot be had; output is then
    // empty.
    virtual bool apply(const char *filterName, const PDFXDictionary *params, const unsigned char *input,
                       size_t inputLength, size_t outputLimit, DecodedBytes &output) const = 0;

    // A stream whose whole decoded data would be larger than this is refused.
    size_t outputCap;
};
