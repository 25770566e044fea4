#include "filters/FlateStream.h"

#include <algorithm>
#include <climits>

namespace
{

// Compressed bytes are read from the input in pieces of this size.
constexpr size_t chunkSize = size_t(64) << 10;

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
