#include "filters/FlateStream.h"

#include "filters/Filter.h"
#include "filters/InflateAhead.h"
#include "filters/TaskHelpers.h"

#include <algorithm>
#include <climits>
#include <cstring>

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

FlateStream::FlateStream(std::unique_ptr<ByteSource> input, size_t outputLimit, TaskHelpers *helpers)
    : input_(std::move(input)), outputLimit_(outputLimit), helpers_(helpers)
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
    const bool inputFailed = ahead_ != nullptr ? ahead_->inputFailed() : input_->failed();
    return !open_ || inputFailed || (ended_ && produced_ == 0);
}

void FlateStream::start()
{
    started_ = true;
    if (outputLimit_ == 0 || outputLimit_ >= smallStreamBytes)
        return;
    // The compressed bytes, read until they end or pass what is left of the
    // budget; one byte more tells whether they have ended.
    const size_t most = smallStreamBytes - outputLimit_;
    size_t length = 0;
    for (bool more = true; more && length <= most;) {
        const size_t want = std::min(chunkSize, most + 1 - length);
        chunk_.resize(length + want);
        const size_t got = input_->read(chunk_.data() + length, want);
        length += got;
        more = got == want;
    }
    chunk_.resize(length);
    inputEnded_ = length <= most;
    if (!inputEnded_ || length == 0)
        return;
    // Data that is damaged, longer than the reader wants or gives nothing is
    // zlib's to inflate and judge.
    if (!inflateWhole(chunk_.data(), length, outputLimit_, whole_))
        return;
    std::vector<unsigned char>().swap(chunk_);
}

void FlateStream::refill()
{
    size_t got = 0;
    if (!headerRead_ && !chunk_.empty()) {
        // The bytes start() read.
        got = chunk_.size();
    } else {
        // A large first read of start() is not kept.
        if (chunk_.capacity() > chunkSize)
            std::vector<unsigned char>().swap(chunk_);
        chunk_.resize(chunkSize);
        got = input_->read(chunk_.data(), chunk_.size());
        inputEnded_ = got < chunk_.size();
    }
    zs_.next_in = chunk_.data();
    zs_.avail_in = static_cast<uInt>(got);
    // Behind a plain header the deflate data is inflated raw, so that zlib
    // does not sum every byte it gives for the check at the end: the bytes
    // are the same, and a wrong sum only ends the data, after its last byte,
    // as its absence does. Other headers are left to zlib to judge.
    if (!headerRead_) {
        headerRead_ = true;
        if (got >= 2 && plainHeader(chunk_.data()) && inflateReset2(&zs_, -15) == Z_OK) {
            zs_.next_in += 2;
            zs_.avail_in -= 2;
            // A large stream is handed over whole to be inflated with help.
            if (helpers_ != nullptr && helpers_->capacity() >= helpedStreamJobs &&
                outputLimit_ >= helpedStreamBytes) {
                std::vector<unsigned char> first(zs_.next_in, zs_.next_in + zs_.avail_in);
                ahead_ = std::make_unique<InflateAhead>(std::move(input_), std::move(first), inputEnded_,
                                                        *helpers_);
                zs_.avail_in = 0;
                std::vector<unsigned char>().swap(chunk_);
            }
        }
    }
}

size_t FlateStream::read(unsigned char *out, size_t count)
{
    if (!started_ && !ended_)
        start();
    if (whole_.data != nullptr) {
        const size_t n = std::min(count, whole_.length - wholeRead_);
        if (n > 0)
            std::memcpy(out, whole_.data.get() + wholeRead_, n);
        wholeRead_ += n;
        produced_ += n;
        return n;
    }
    if (!headerRead_ && !ended_)
        refill();
    if (ahead_ != nullptr) {
        const size_t n = ended_ ? 0 : ahead_->read(out, count);
        produced_ += n;
        ended_ = ahead_->ended();
        return n;
    }
    size_t done = 0;
    while (done < count && !ended_) {
        if (zs_.avail_in == 0 && !(inputEnded_ && headerRead_))
            refill();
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
