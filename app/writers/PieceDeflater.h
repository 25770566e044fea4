// PieceDeflater: the zlib stream of an image's filtered rows, compressed
// piece by piece, so that a large image needs memory for one piece only. Each
// piece goes through whichever coder a sample of its rows favours:
// libdeflate's match finder (the fastest for most data); zlib's run-length
// coder, which on the noisy rows of photographs is both smaller and faster;
// or, on dense data (drawings), zlib's own match search when it finds
// clearly more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class PieceDeflater
{
  public:
    // level: libdeflate's compression level, 1 to 12.
    explicit PieceDeflater(int level);
    ~PieceDeflater();
    PieceDeflater(const PieceDeflater &) = delete;
    PieceDeflater &operator=(const PieceDeflater &) = delete;

    // Compresses the next piece, size bytes of whole rows of rowBytes bytes
    // (at least one row). The first piece starts the stream with its header,
    // the last ends it with the checksum; a piece that is both is the whole
    // stream. The bytes stay valid until the next call; empty on failure,
    // after which the stream cannot go on.
    std::span<const uint8_t> compress(const uint8_t *data, size_t size, size_t rowBytes, bool last);

    enum class Coder { Libdeflate, ZlibRuns, Zlib };
    struct Method {
        Coder coder;
        int level; // of libdeflate
    };
    // How data is best compressed, judged on a sample of its rows: the coder
    // that makes the sample smallest, and for libdeflate one level higher
    // when the data compresses well (drawings, text), where more search
    // pays most and costs least.
    Method choose(const uint8_t *data, size_t size, size_t rowBytes);

  private:
    // Output room that keeps its bytes' allocation from piece to piece.
    class Buffer
    {
      public:
        uint8_t *reserve(size_t size)
        {
            if (size > size_) {
                bytes_ = std::make_unique_for_overwrite<uint8_t[]>(size);
                size_ = size;
            }
            return bytes_.get();
        }
        uint8_t *data() const { return bytes_.get(); }
        size_t size() const { return size_; }

      private:
        std::unique_ptr<uint8_t[]> bytes_;
        size_t size_ = 0;
    };

    // Compresses with method into out: raw deflate data, after the zlib
    // header for the first piece, that ends on a byte boundary in a block
    // that is not final, so another piece can follow, unless last. Returns
    // the size, 0 on failure.
    size_t deflateWith(Method method, const uint8_t *data, size_t size, bool last, Buffer &out);
    int denseLevel() const { return level_ < 12 ? level_ + 1 : 12; }

    int level_;
    // The method the first sampled piece chose, kept for the stream's later
    // pieces.
    std::optional<Method> chosen_;
    bool started_ = false;
    bool failed_ = false;
    uint32_t adler_ = 1;
    Buffer out_;
    // The sample's output, and the other coders' for small pieces.
    Buffer scratch_;
    // The end of the last piece.
    std::vector<uint8_t> history_;
};
