#include "app/writers/FileSink.h"

#include <fcntl.h>

namespace
{
constexpr size_t bufferSize = 1 << 16;
// A large file is handed to the disk as it is written, this much at a time,
// so that the flush before the file takes its name waits for its last part
// only.
constexpr uint64_t writebackBytes = uint64_t(8) << 20;
} // namespace

FileSink::FileSink(std::FILE *file) : file_(file)
{
    buffer_.reserve(bufferSize);
}

FileSink::~FileSink()
{
    // The result is lost here, so a writer that needs it calls flush() first; the file must still
    // be open.
    flush();
}

void FileSink::bytes(const void *data, size_t size)
{
    const auto *p = static_cast<const uint8_t *>(data);
    written_ += size;
    if (buffer_.size() + size > bufferSize) {
        flush();
        if (size >= bufferSize) {
            if (ok_ && std::fwrite(p, 1, size, file_) != size)
                ok_ = false;
        } else {
            buffer_.insert(buffer_.end(), p, p + size);
        }
        if (written_ - writtenBack_ >= writebackBytes)
            startWriteback();
        return;
    }
    buffer_.insert(buffer_.end(), p, p + size);
}

void FileSink::startWriteback()
{
    if (!ok_ || std::fflush(file_) != 0) {
        ok_ = false;
        return;
    }
    const off_t end = ftello(file_);
    if (end < 0)
        return;
    // Only a start: it fails quietly where the file is no regular file, and
    // the flush before the file takes its name is what makes it durable.
    if (end > writtenBack_)
        ::sync_file_range(fileno(file_), writtenBack_, end - writtenBack_, SYNC_FILE_RANGE_WRITE);
    writtenBack_ = end;
}

void FileSink::zeros(size_t count)
{
    static const uint8_t none[256] = {};
    while (count > 0) {
        const size_t n = count < sizeof none ? count : sizeof none;
        bytes(none, n);
        count -= n;
    }
}

void FileSink::u16le(uint32_t v)
{
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    bytes(b, 2);
}

void FileSink::u32le(uint32_t v)
{
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    bytes(b, 4);
}

void FileSink::u16be(uint32_t v)
{
    const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    bytes(b, 2);
}

void FileSink::u32be(uint32_t v)
{
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    bytes(b, 4);
}

bool FileSink::flush()
{
    if (!buffer_.empty()) {
        if (ok_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
            ok_ = false;
        buffer_.clear();
    }
    if (ok_ && std::fflush(file_) != 0)
        ok_ = false;
    return ok_;
}
