#include "filters/FlateStream.h"

#include <algorithm>
#include <climits>

namespace
{

// Compressed bytes are read from the input in pieces of this size.
constexpr size_t chunkSize = size_t(64) << 10;

// A zlib header that zlib itself would pass without a remark: deflate with a
// window of at most 32 KiB, its check bits right, and no preset dictionary.
bool plainHeader(const unsigned char *header)
{
    const unsigned method = header[0] & 0x0f;
    const unsigned windowBits = (header[0] >> 4) + 8;
    const bool presetDictionary = (header[1] & 0x20) != 0;
    return method == Z_DEFLATED && windowBits <= 15 && (header[0] * 256u + header[1]) % 31 == 0 &&
           !presetDictionary;
}

} // namespace

FlateStream::FlateStream(std::unique_ptr<ByteSource> input) : input_(std::move(input))
{
    open_ = input_ != nullptr && inflateInit(&zs_) == Z_OK;
    ended_ = !open_;
}

FlateStream::~FlateStream()
{
    if (open_)
        inflateEnd(&zs_);
}

bool FlateStream::failed() const
{
    return !open_ || input_->failed() || (ended_ && produced_ == 0);
}

size_t FlateStream::read(unsigned char *out, size_t count)
{
    size_t done = 0;
    while (done < count && !ended_) {
        if (zs_.avail_in == 0 && !inputEnded_) {
            if (chunk_.empty())
                chunk_.resize(chunkSize);
            const size_t got = input_->read(chunk_.data(), chunk_.size());
            inputEnded_ = got < chunk_.size();
            zs_.next_in = chunk_.data();
            zs_.avail_in = static_cast<uInt>(got);
            // Behind a plain header the deflate data is inflated raw, so that
            // zlib does not sum every byte it gives for the check at the
            // end: the bytes are the same, and a wrong sum only ends the
            // data, after its last byte, as its absence does. Other headers
            // are left to zlib to judge.
            if (!headerRead_) {
                headerRead_ = true;
                if (got >= 2 && plainHeader(chunk_.data()) && inflateReset2(&zs_, -15) == Z_OK) {
                    zs_.next_in += 2;
                    zs_.avail_in -= 2;
                }
            }
        }
        const size_t room = std::min<size_t>(count - done, UINT_MAX);
        zs_.next_out = out + done;
        zs_.avail_out = static_cast<uInt>(room);
        const int status = inflate(&zs_, Z_SYNC_FLUSH);
        const size_t made = room - zs_.avail_out;
        done += made;
        produced_ += made;
        // The end of the data, damage, or (no progress with every byte of the
        // input given) an input that ends inside the stream.
        if (status != Z_OK || (zs_.avail_out > 0 && zs_.avail_in == 0 && inputEnded_))
            ended_ = true;
    }
    return done;
}
