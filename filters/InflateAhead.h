// InflateAhead: large raw deflate data inflated with the help of idle
// threads, giving exactly the bytes zlib gives when it inflates the data
// from its start on one thread.
//
// The compressed bytes are read in chunks (InflateSizes), smaller where the
// data inflates much. For each chunk just ahead of the reader, a helper
// finds the first block that starts in it and inflates from there to the
// first block boundary in the next chunk, without the 32 KiB of output
// before its block that the block's matches may reach into
// (inflateMarked): the bytes that copy that unknown history come out
// marked with their place in it.
//
// The reader inflates with zlib itself, stopping at each block boundary. It
// takes a helper's output only where its own boundary is exactly where the
// helper started, and then fills in the history bytes: as inflateMarked
// gives zlib's bytes wherever it accepts data, every byte is the one zlib
// gives, and damaged data ends where it would. A helper that found
// no block, or a false one, costs only the time the reader inflates that
// chunk itself; so does a chunk no helper has started when the reader comes
// to it, which is called off and inflated once.
//
// Data that inflates many times over (drawings, scans, flat colour) takes
// zlib little time, less than helpers spend to find its blocks and inflate
// them with marks: helpers are asked only while the data has inflated at most
// mostHelpedRatio times its size.
#pragma once

#include "filters/ByteSource.h"
#include "pdf/ByteBuffer.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <zlib.h>

class TaskHelpers;

struct InflateSizes {
    // Compressed bytes a helper's block is found in, at most and at least.
    size_t chunkBytes = size_t(1) << 20;
    size_t leastChunkBytes = size_t(64) << 10;
    // Output a chunk should give, about: the data's rate of inflation so
    // far sets the size of the chunks read next.
    size_t segmentBytes = size_t(2) << 20;
    // Helpers are asked while the data inflates at most this many times its
    // size, judged once this many compressed bytes were inflated.
    unsigned mostHelpedRatio = 8;
    size_t judgedAfter = size_t(64) << 10;
};

class InflateAhead
{
  public:
    // input: the raw deflate data after the bytes first already read of it;
    // inputEnded: first holds all of it.
    InflateAhead(std::unique_ptr<ByteSource> input, std::vector<unsigned char> first, bool inputEnded,
                 TaskHelpers &helpers, const InflateSizes &sizes = InflateSizes());
    ~InflateAhead();
    InflateAhead(const InflateAhead &) = delete;
    InflateAhead &operator=(const InflateAhead &) = delete;

    // Up to count bytes of the inflated data; fewer only at its end.
    size_t read(unsigned char *out, size_t count);
    // The data has ended: inflated to its end, damaged, or cut short.
    bool ended() const { return ended_; }
    // The input could not be read, or memory for it could not be had.
    bool inputFailed() const { return input_ == nullptr || input_->failed() || outOfMemory_; }
    // Bytes given so far that helpers inflated.
    uint64_t helpedBytes() const { return helped_; }

    class Buffers;
    // Compressed bytes, from start, a byte offset in the deflate data.
    struct Chunk {
        uint64_t start = 0;
        size_t size = 0;
        ByteBuffer data;
        size_t capacity = 0;
        std::shared_ptr<Buffers> pool;
        Chunk() = default;
        Chunk(const Chunk &) = delete;
        Chunk &operator=(const Chunk &) = delete;
        ~Chunk();
        const unsigned char *bytes() const { return data.get(); }
    };
    class ChunkTask;

  private:
    // A task offered, and where its chunk starts.
    struct Ahead {
        uint64_t start;
        std::shared_ptr<ChunkTask> task;
    };
    using History = std::array<unsigned char, 32768>;

    // The chunk of that index, read if it is not yet; null past the end.
    std::shared_ptr<const Chunk> chunk(uint64_t index);
    // The index of the chunk that holds the byte at offset, which is read.
    uint64_t chunkOf(uint64_t offset);
    void dropChunksBefore(uint64_t index);
    // Offers helpers the chunks ahead of the reader that have none yet.
    void offerTasks();
    // At a block boundary with no helper output to give: whether a helper's
    // output starts here; it then starts the chain of outputs to give.
    bool startChain();
    // Adds the helpers' outputs that have ended and follow on from the
    // chain's end.
    void extendChain();
    void accept(std::shared_ptr<ChunkTask> task);
    // Starts zlib at position_, behind the output's last 32 KiB.
    bool restart();
    size_t inflateSome(unsigned char *out, size_t count);
    // Whether helpers are worth asking, from output inflated of compressed
    // bytes.
    void judge(uint64_t output, uint64_t compressed);
    // Keeps the last 32 KiB of the output.
    void remember(const unsigned char *bytes, size_t count);
    History history() const;

    std::unique_ptr<ByteSource> input_;
    TaskHelpers &helpers_;
    const InflateSizes sizes_;
    std::shared_ptr<Buffers> buffers_;
    const int capacity_;
    std::deque<std::shared_ptr<const Chunk>> chunks_;
    uint64_t firstChunk_ = 0; // index of chunks_.front()
    uint64_t readTo_ = 0;     // bytes read of the deflate data
    bool inputEnded_ = false;
    bool outOfMemory_ = false;
    std::vector<unsigned char> pendingFirst_;

    z_stream zs_{};
    bool open_ = false;
    bool positioned_ = false; // zs_ is inflating from where the output is
    bool atBoundary_ = true;  // the output ends at a block boundary, at position_
    uint64_t position_ = 0;   // that boundary, in bits from the data's start
    uint64_t feeding_ = 0;    // the chunk zs_ is reading
    bool ended_ = false;

    History window_{};
    uint64_t produced_ = 0;

    // Tasks offered, in chunk order.
    std::deque<Ahead> ahead_;
    uint64_t nextTask_ = 1;
    // Helpers' outputs that follow on one from another and from the output,
    // to be given in turn; where the last ends, and the 32 KiB before that.
    std::deque<std::shared_ptr<ChunkTask>> chain_;
    uint64_t chainEnd_ = 0;
    bool chainFinal_ = false;
    History chainHistory_{};
    // The length of the last output accepted, to judge how many chunks
    // ahead fit in the memory they may take.
    size_t lastLength_ = 0;
    // The data inflates few enough times its size that helpers are worth
    // asking; unknown until judgedAfter bytes were inflated.
    bool worthHelping_ = false;
    // Compressed bytes a chunk read now takes.
    size_t nextChunkBytes_;
    size_t segmentRead_ = 0;
    uint64_t helped_ = 0;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};
