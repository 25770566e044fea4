// FlateStream: the Flate filter decoding as it is read. It inflates its
// input only as far as the reader asks, so neither the compressed nor the
// decoded bytes are ever whole in memory, and it gives the bytes flateDecode
// gives: a damaged stream ends after the bytes inflated before the damage,
// and a stream that yields nothing at all has failed. Small streams whose
// output the reader bounds are the exception: when the compressed bytes and
// that output together fit in smallStreamBytes, the stream is read whole and
// inflated in one call of libdeflate, two to three times faster than zlib,
// which takes over from the start where libdeflate finds the data damaged
// or longer than the bound. Large streams, given helpers, are inflated with
// their help (InflateAhead), to the same bytes.
#pragma once

#include "filters/ByteSource.h"
#include "pdf/StreamDecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <zlib.h>

class InflateAhead;
class TaskHelpers;

class FlateStream : public ByteSource
{
  public:
    // Compressed and decoded bytes held at once by a stream inflated whole, at most.
    static constexpr size_t smallStreamBytes = size_t(512) << 10;
    // Output from which helpers inflate parts of a stream ahead of the
    // reader, and the jobs it takes: with one helper, which also compresses
    // the image's pieces, inflating ahead gains nothing.
    static constexpr size_t helpedStreamBytes = size_t(16) << 20;
    static constexpr int helpedStreamJobs = 3;

    // outputLimit: the most bytes that will be read, 0 when unknown; helpers:
    // idle threads that may inflate ahead, when there is that much to read.
    explicit FlateStream(std::unique_ptr<ByteSource> input, size_t outputLimit = 0,
                         TaskHelpers *helpers = nullptr);
    ~FlateStream() override;
    FlateStream(const FlateStream &) = delete;
    FlateStream &operator=(const FlateStream &) = delete;

    size_t read(unsigned char *out, size_t count) override;
    bool failed() const override;

  private:
    // Reads a small stream whole and inflates it with libdeflate; otherwise
    // leaves what it read in chunk_ for zlib.
    void start();
    // Feeds zlib the next piece of input; the first one decides whether
    // the data is inflated raw.
    void refill();

    std::unique_ptr<ByteSource> input_;
    size_t outputLimit_;
    std::vector<unsigned char> chunk_;
    z_stream zs_{};
    bool open_ = false;
    bool started_ = false;
    bool inputEnded_ = false;
    bool headerRead_ = false; // the first input was looked at for the zlib header
    bool ended_ = false;
    uint64_t produced_ = 0;
    // The output of a small stream inflated whole, and how much of it was read.
    DecodedBytes whole_;
    size_t wholeRead_ = 0;
    TaskHelpers *helpers_ = nullptr;
    std::unique_ptr<InflateAhead> ahead_;
};
