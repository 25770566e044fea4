// ByteSource: bytes handed out piece by piece as they are read, so that a
// stream can be decoded without all of it in memory at once. MemorySource
// reads a buffer it owns; StoredRangeSource reads a range of a document's
// input on demand.
#pragma once

#include "pdf/DecodeInfo.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ByteSource
{
  public:
    ByteSource() = default;
    ByteSource(const ByteSource &) = delete;
    ByteSource &operator=(const ByteSource &) = delete;
    virtual ~ByteSource() = default;

    // Copies up to count bytes to out and returns how many: fewer than count
    // only once the data has ended (or failed), and 0 from then on.
    virtual size_t read(unsigned char *out, size_t count) = 0;
    // The data could not be read or decoded: the input failed, memory could
    // not be had, or a filter found nothing it could decode. Bytes already
    // read stay valid.
    virtual bool failed() const = 0;
    // What the filter says of the samples it gives (JPEG data describes its
    // own), as DecodedBytes::info.
    virtual DecodeInfo info() const { return {}; }
};

// Reads and drops count bytes of source; false when it holds fewer.
bool holdsAtLeast(ByteSource &source, uint64_t count);

// Source's bytes, of which the first have been read already and are kept in
// front: they are handed out first, and freed once they have all been.
class PrefixedSource : public ByteSource
{
  public:
    PrefixedSource(std::vector<unsigned char> front, std::unique_ptr<ByteSource> rest)
        : front_(std::move(front)), rest_(std::move(rest))
    {
    }
    size_t read(unsigned char *out, size_t count) override;
    // The rest has read on past the front without failing there, so until
    // the front is handed out the data has not failed.
    bool failed() const override { return at_ >= front_.size() && rest_->failed(); }
    DecodeInfo info() const override { return rest_->info(); }

  private:
    std::vector<unsigned char> front_;
    size_t at_ = 0;
    std::unique_ptr<ByteSource> rest_;
};

// Reads count bytes of source into a buffer; nothing when it holds fewer.
std::optional<std::vector<unsigned char>> readAtLeast(ByteSource &source, uint64_t count);

class MemorySource : public ByteSource
{
  public:
    explicit MemorySource(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    size_t read(unsigned char *out, size_t count) override;
    bool failed() const override { return false; }

  private:
    std::vector<unsigned char> bytes_;
    size_t at_ = 0;
};

// length bytes at offset of input, which is lent and may be used by others
// between reads: each read seeks to its own position.
class StoredRangeSource : public ByteSource
{
  public:
    StoredRangeSource(std::istream &input, int64_t offset, int64_t length)
        : input_(input), offset_(offset), length_(length)
    {
    }
    size_t read(unsigned char *out, size_t count) override;
    bool failed() const override { return failed_; }

  private:
    std::istream &input_;
    int64_t offset_;
    int64_t length_;
    int64_t at_ = 0;
    bool failed_ = false;
};
