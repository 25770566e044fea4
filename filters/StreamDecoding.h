// openDecodingStream: the output of one stream filter as a ByteSource that
// decodes as it is read, for the filters that can (Flate, with or without a
// predictor, and DCT, whose compressed data is read whole first); the bytes
// are those StreamDecoder::apply gives. Other filters decode whole only.
#pragma once

#include "filters/ByteSource.h"

#include <cstddef>
#include <memory>

class PDFXDictionary;
class TaskHelpers;

// input: the filter's input; params: its /DecodeParms (may be null);
// outputLimit: the most bytes that will be read; helpers: idle threads that
// may inflate a large Flate stream ahead of the reader. Null for a filter that
// cannot decode as it is read, for parameters the filter refuses, for
// predicted rows of more than 16 MiB, and when the input fails. A DCT
// source that failed at its header is returned failed.
std::unique_ptr<ByteSource> openDecodingStream(const char *filterName, const PDFXDictionary *params,
                                               std::unique_ptr<ByteSource> input, size_t outputLimit,
                                               TaskHelpers *helpers = nullptr);
