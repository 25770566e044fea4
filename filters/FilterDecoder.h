// FilterDecoder: the stream filters behind the PDF layer's StreamDecoder.
// Whoever opens a document lends one to it; FilterDecoder::standard() is the
// shared one with the default output cap.
#pragma once

#include "pdf/StreamDecoder.h"

#include <cstddef>

class FilterDecoder : public StreamDecoder
{
  public:
    explicit FilterDecoder(size_t cap = defaultOutputCap) : StreamDecoder(cap) {}

    // Dispatches by the filter's full name ("/FlateDecode", ...); false for
    // any other name. The short forms of inline images ("/Fl", "/AHx", ...)
    // are unknown here; the comparison is case-sensitive.
    bool apply(const char *filterName, const PDFXDictionary *params, const unsigned char *input,
               size_t inputLength, size_t outputLimit, DecodedBytes &output) const override;

    // The decoder with the default cap. It holds no state, so every document
    // may share it.
    static const FilterDecoder &standard();
};
