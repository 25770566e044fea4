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

    // One piece of the stream, planned in order by plan() and then
    // compressed by run() on any thread: it holds all that its bytes
    // depend on, so they are the same whichever thread makes them and
    // whenever.
    class Piece
    {
      public:
        // Whether the stream's method is still to be chosen, on this
        // piece's sample: choose(), then adopt() before the next plan().
        bool choosing() const { return choosing_; }
        // Chooses the method from a sample of data (size bytes of whole rows
        // of rowBytes), as PieceDeflater::choose() does.
        void choose(const uint8_t *data, size_t size, size_t rowBytes);
        // Whether run() reaches into the end of the piece before: its bytes
        // go to setHistory() first.
        bool needsHistory() const { return needsHistory_; }
        // Keeps the end of before, the bytes of the piece before this one.
        void setHistory(std::span<const uint8_t> before);
        // Compresses the size bytes at data that plan() was given; false on
        // failure.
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
        bool choosing_ = false;
        bool needsHistory_ = false;
        uint32_t adler_ = 1;           // of this piece's bytes alone
        size_t size_ = 0;              // of its bytes
        std::vector<uint8_t> history_; // the end of the piece before, for zlib's matches
        Buffer out_;
        Buffer scratch_;
        size_t produced_ = 0;
    };

    // The most of the piece before that a piece's matches reach into.
    static constexpr size_t historyBytes = size_t(1) << 15;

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

    // The same in steps, for pieces whose bytes are made and compressed
    // elsewhere: plan() takes the pieces in order, before their bytes are
    // there, and sets piece up for size bytes of rows of rowBytes. The first
    // piece that is sampled is left choosing() the method; it must be
    // adopt()ed before the next piece is planned. Each piece then runs on
    // any thread, and join() takes them back in order. False on failure,
    // after which the stream cannot go on.
    bool plan(Piece &piece, size_t size, size_t rowBytes, bool last);
    // Takes the method that piece, which was choosing(), chose for the
    // stream.
    bool adopt(Piece &piece);
    // Whether a piece of size bytes planned next might need the history of
    // the one before.
    bool mayNeedHistory(size_t size) const;
    // Adds piece, which has run, to the stream's checksum, and ends the last
    // piece with it: the bytes to write, valid while piece is; empty on
    // failure.
    std::span<const uint8_t> join(Piece &piece);

    // How data is best compressed, judged on a sample of its rows: the coder
    // that makes the sample smallest, and for libdeflate one level higher
    // when the data compresses well (drawings, text), where more search
    // pays most and costs least.
    Method choose(const uint8_t *data, size_t size, size_t rowBytes);

  private:
    // plan() with data at hand: chooses, sets the history, keeps this
    // piece's end for the next.
    bool prepare(Piece &piece, const uint8_t *data, size_t size, size_t rowBytes, bool last);

    int level_;
    // The method the first sampled piece chose, kept for the stream's later
    // pieces.
    std::optional<Method> chosen_;
    bool choosing_ = false;
    bool started_ = false;
    bool failed_ = false;
    uint32_t adler_ = 1;
    // The piece compress() makes.
    Piece own_;
    // The sample's output.
    Buffer scratch_;
    // The end of the last piece compress() was given.
    std::vector<uint8_t> history_;
};
