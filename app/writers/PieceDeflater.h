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

    enum class Coder { Libdeflate, ZlibRuns, Zlib };
    struct Method {
        Coder coder;
        int level; // of libdeflate
    };

    // One piece of the stream, prepared in order by prepare() and then
    // compressed by run() on any thread: it holds all that its bytes
    // depend on, so they are the same whichever thread makes them and
    // whenever.
    class Piece
    {
      public:
        // Compresses the size bytes at data that prepare() was given; false
        // on failure.
        bool run(const uint8_t *data, size_t size);
        // The compressed bytes, after run().
        std::span<const uint8_t> bytes() const { return {out_.data(), produced_}; }

      private:
        friend class PieceDeflater;
        // None: a small stream, compressed by every coder, the smallest kept.
        std::optional<Method> method_;
        int level_ = 5;
        bool first_ = false;
        bool last_ = false;
        uint32_t adler_ = 1;           // of the stream up to the end of this piece
        std::vector<uint8_t> history_; // the end of the piece before, for zlib's matches
        Buffer out_;
        Buffer scratch_;
        size_t produced_ = 0;
    };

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

    // The same in two steps: prepare() takes the pieces in order and sets
    // piece up for data, which must stay unchanged until piece.run(data,
    // size) is done. False on failure, after which the stream cannot go on.
    bool prepare(Piece &piece, const uint8_t *data, size_t size, size_t rowBytes, bool last);

    // How data is best compressed, judged on a sample of its rows: the coder
    // that makes the sample smallest, and for libdeflate one level higher
    // when the data compresses well (drawings, text), where more search
    // pays most and costs least.
    Method choose(const uint8_t *data, size_t size, size_t rowBytes);

  private:
    int level_;
    // The method the first sampled piece chose, kept for the stream's later
    // pieces.
    std::optional<Method> chosen_;
    bool started_ = false;
    bool failed_ = false;
    uint32_t adler_ = 1;
    // The piece compress() makes.
    Piece own_;
    // The sample's output.
    Buffer scratch_;
    // The end of the last piece.
    std::vector<uint8_t> history_;
};
