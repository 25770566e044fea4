// FlateStream: the Flate filter decoding as it is read. It inflates its
// input only as far as the reader asks, so neither the compressed nor the
// decoded bytes are ever whole in memory, and it gives the bytes flateDecode
// gives: a damaged stream ends after the bytes inflated before the damage,
// and a stream that yields nothing at all has failed.
#pragma once

#include "filters/ByteSource.h"

#include <memory>
#include <vector>

#include <zlib.h>

class FlateStream : public ByteSource
{
  public:
    explicit FlateStream(std::unique_ptr<ByteSource> input);
    ~FlateStream() override;
    FlateStream(const FlateStream &) = delete;
    FlateStream &operator=(const FlateStream &) = delete;

    size_t read(unsigned char *out, size_t count) override;
    bool failed() const override;

  private:
    std::unique_ptr<ByteSource> input_;
    std::vector<unsigned char> chunk_;
    z_stream zs_{};
    bool open_ = false;
    bool inputEnded_ = false;
    bool headerRead_ = false; // the first input was looked at for the zlib header
    bool ended_ = false;
    uint64_t produced_ = 0;
};
