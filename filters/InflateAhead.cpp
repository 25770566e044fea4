#include "filters/InflateAhead.h"

#include "filters/DeflateBlockFinder.h"
#include "filters/MarkedInflater.h"
#include "filters/TaskHelpers.h"
#include "pdf/ByteBuffer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

namespace
{

constexpr size_t historyBytes = markedHistoryBytes;
// A helper's output, at most: data that inflates more than this from a chunk
// is left to the reader.
constexpr size_t mostSegmentBytes = size_t(16) << 20;
// Memory the outputs of helpers ahead of the reader may take, about.
constexpr size_t aheadBudget = size_t(64) << 20;

// Sets zs (raw, reset) to read from bit of bytes, which start at byte
// offset base of the data; the bits before bit are not read.
void startAt(z_stream &zs, const unsigned char *bytes, size_t size, uint64_t base, uint64_t bit)
{
    size_t at = static_cast<size_t>((bit >> 3) - base);
    const unsigned shift = bit & 7;
    if (shift != 0) {
        inflatePrime(&zs, static_cast<int>(8 - shift), bytes[at] >> shift);
        ++at;
    }
    zs.next_in = const_cast<Bytef *>(bytes + at);
    zs.avail_in = static_cast<uInt>(size - at);
}

// Where zs stands, in bits from the data's start, when it has stopped at a
// block boundary: base is the byte offset of the bytes it reads, begin
// their first byte.
uint64_t bitPosition(const z_stream &zs, uint64_t base, const unsigned char *begin)
{
    return (base + static_cast<uint64_t>(zs.next_in - begin)) * 8 - static_cast<unsigned>(zs.data_type & 7);
}

bool atBlockEnd(const z_stream &zs)
{
    return (zs.data_type & 128) != 0;
}

// At the end of the data's last block: zlib is at a block boundary, and the
// block it read last was marked the last.
bool lastBlockEnded(const z_stream &zs)
{
    return (zs.data_type & (64 | 128)) == (64 | 128);
}

} // namespace

// Large buffers kept for reuse: a fresh one costs its pages' faults, and
// giving one back to the system a flush of every thread's address cache.
class InflateAhead::Buffers
{
  public:
    explicit Buffers(size_t most) : most_(most) {}

    // A buffer of at least wanted bytes, and its capacity; null when the
    // memory cannot be had.
    ByteBuffer take(size_t wanted, size_t &capacity)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (size_t i = 0; i < free_.size(); ++i) {
                if (free_[i].second >= wanted) {
                    capacity = free_[i].second;
                    ByteBuffer buffer = std::move(free_[i].first);
                    free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
                    return buffer;
                }
            }
        }
        capacity = wanted;
        return ByteBuffer::allocate(wanted);
    }
    void give(ByteBuffer buffer, size_t capacity)
    {
        if (buffer == nullptr)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (free_.size() < most_)
            free_.emplace_back(std::move(buffer), capacity);
    }

  private:
    std::mutex mutex_;
    std::vector<std::pair<ByteBuffer, size_t>> free_;
    size_t most_;
};

InflateAhead::Chunk::~Chunk()
{
    if (pool != nullptr)
        pool->give(std::move(data), capacity);
}

// A helper's work on one chunk: the first block found in it, inflated to
// the first boundary in the next chunk.
class InflateAhead::ChunkTask : public HelperTask
{
  public:
    ChunkTask(std::shared_ptr<const Chunk> here, std::shared_ptr<const Chunk> after,
              std::shared_ptr<std::atomic<bool>> cancelled, std::shared_ptr<Buffers> pool)
        : here_(std::move(here)), after_(std::move(after)), cancelled_(std::move(cancelled)),
          pool_(std::move(pool))
    {
    }
    ~ChunkTask() override
    {
        pool_->give(std::move(output), outputCapacity);
        dropSecond();
    }
    ChunkTask(const ChunkTask &) = delete;
    ChunkTask &operator=(const ChunkTask &) = delete;

    // Once the history bytes are filled in.
    void dropSecond() { pool_->give(std::move(second), secondCapacity); }

    // After the task has run: whether it has output, from which bit to which.
    bool usable = false;
    bool final = false; // the output ends with the data's last block
    uint64_t startBit = 0;
    uint64_t endBit = 0;
    // The made-up history, then length bytes of output.
    ByteBuffer output;
    size_t outputCapacity = 0;
    size_t length = 0;
    unsigned char *bytes() const { return output.get() + historyBytes; }
    // The output behind the second made-up history, up to marked.
    ByteBuffer second;
    size_t secondCapacity = 0;
    size_t marked = 0;
    // The filling in of the history bytes before the output's last 32 KiB,
    // when it is left to a helper.
    std::shared_ptr<HelperTask> body;

    // Fills in the history bytes in [from, to) of the output from history,
    // the 32 KiB before startBit.
    void resolve(const History &history, size_t from, size_t to)
    {
        to = std::min(to, marked);
        // Without marks there is no second output.
        if (from >= to)
            return;
        unsigned char *bytes = this->bytes();
        const unsigned char *other = second.get() + historyBytes;
        size_t i = from;
        while (i < to) {
            if (i + 8 <= to) {
                uint64_t a = 0;
                uint64_t b = 0;
                std::memcpy(&a, bytes + i, 8);
                std::memcpy(&b, other + i, 8);
                if (a == b) {
                    i += 8;
                    continue;
                }
            }
            // Differing bytes always name a history position as
            // inflateMarked writes them; the test keeps to the table's
            // bounds whatever the buffers hold.
            for (const size_t end = std::min(i + 8, to); i < end; ++i) {
                if (bytes[i] == other[i])
                    continue;
                const size_t at = markIndex(bytes[i], other[i]);
                if (at < historyBytes)
                    bytes[i] = history[at];
            }
        }
    }

  protected:
    void execute() override
    {
        const uint64_t base = here_->start * 8;
        uint64_t from = 0;
        const uint64_t to = uint64_t{here_->size} * 8;
        while (from < to && !cancelled_->load(std::memory_order_relaxed)) {
            const std::optional<uint64_t> found = findDynamicBlock(here_->bytes(), here_->size, from, to);
            if (!found || inflateFrom(base + *found))
                return;
            from = *found + 1;
        }
    }

  private:
    // Inflates from the block at bit; false when the block is not one.
    bool inflateFrom(uint64_t bit)
    {
        // Room for what image data usually gives, and the history before it.
        const size_t wanted = std::min(here_->size * 3, mostSegmentBytes) + historyBytes;
        MarkedBuffer one;
        MarkedBuffer two;
        one.bytes = pool_->take(wanted, one.capacity);
        two.bytes = pool_->take(wanted, two.capacity);
        // The buffers go back to the pool however this ends.
        struct Return {
            Buffers &pool;
            MarkedBuffer &a;
            MarkedBuffer &b;
            ~Return()
            {
                pool.give(std::move(a.bytes), a.capacity);
                pool.give(std::move(b.bytes), b.capacity);
            }
        } giveBack{*pool_, one, two};
        if (one.bytes == nullptr || two.bytes == nullptr)
            return false;
        MarkedInput input;
        input.first = here_->bytes();
        input.firstSize = here_->size;
        if (after_ != nullptr) {
            input.second = after_->bytes();
            input.secondSize = after_->size;
        }
        const uint64_t base = here_->start * 8;
        const MarkedInflation made = inflateMarked(input, bit - base, uint64_t{here_->size} * 8,
                                                   mostSegmentBytes, one, two, *cancelled_);
        // A block that does not end where it should was not one.
        if (!made.usable || made.length == 0)
            return !made.usable && cancelled_->load(std::memory_order_relaxed);
        output = std::move(one.bytes);
        outputCapacity = one.capacity;
        marked = made.marked;
        if (marked > 0) {
            second = std::move(two.bytes);
            secondCapacity = two.capacity;
        }
        length = made.length;
        startBit = bit;
        endBit = base + made.endBit;
        final = made.final;
        usable = true;
        return true;
    }

    std::shared_ptr<const Chunk> here_;
    std::shared_ptr<const Chunk> after_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::shared_ptr<Buffers> pool_;
};

namespace
{

// The filling in of a helper output's history bytes, but for its last
// 32 KiB. The output owns it, and has it run before the output is given
// or dropped.
class Resolution : public HelperTask
{
  public:
    Resolution(InflateAhead::ChunkTask &segment, const std::array<unsigned char, historyBytes> &history,
               size_t to, std::shared_ptr<std::atomic<bool>> cancelled)
        : segment_(segment), history_(history), to_(to), cancelled_(std::move(cancelled))
    {
    }

  protected:
    void execute() override
    {
        if (!cancelled_->load(std::memory_order_relaxed))
            segment_.resolve(history_, 0, to_);
    }

  private:
    InflateAhead::ChunkTask &segment_;
    std::array<unsigned char, historyBytes> history_;
    size_t to_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

} // namespace

InflateAhead::InflateAhead(std::unique_ptr<ByteSource> input, std::vector<unsigned char> first,
                           bool inputEnded, TaskHelpers &helpers, const InflateSizes &sizes)
    : input_(std::move(input)), helpers_(helpers), sizes_(sizes), buffers_(std::make_shared<Buffers>(8)),
      capacity_(std::max(helpers.capacity(), 0)), inputEnded_(inputEnded || input_ == nullptr),
      pendingFirst_(std::move(first)), lastLength_(sizes.segmentBytes),
      nextChunkBytes_(std::max<size_t>(sizes.chunkBytes, 1)),
      cancelled_(std::make_shared<std::atomic<bool>>(false))
{
    open_ = inflateInit2(&zs_, -15) == Z_OK;
    ended_ = !open_;
}

InflateAhead::~InflateAhead()
{
    // Helpers still at work stop at their next step; what they hold is theirs.
    cancelled_->store(true);
    // A resolution may be writing into an output of the chain.
    for (const std::shared_ptr<ChunkTask> &segment : chain_) {
        if (segment->body != nullptr)
            segment->body->await();
    }
    if (open_)
        inflateEnd(&zs_);
}

std::shared_ptr<const InflateAhead::Chunk> InflateAhead::chunk(uint64_t index)
{
    while (firstChunk_ + chunks_.size() <= index) {
        if (inputEnded_ && pendingFirst_.empty())
            return nullptr;
        auto next = std::make_shared<Chunk>();
        next->start = readTo_;
        const size_t have = pendingFirst_.size();
        const size_t wanted = nextChunkBytes_;
        next->data = buffers_->take(std::max(have, wanted), next->capacity);
        if (next->data == nullptr) {
            // Without memory the data ends here, and the stream has failed.
            inputEnded_ = true;
            outOfMemory_ = true;
            pendingFirst_.clear();
            return nullptr;
        }
        next->pool = buffers_;
        if (have > 0)
            std::memcpy(next->data.get(), pendingFirst_.data(), have);
        std::vector<unsigned char>().swap(pendingFirst_);
        next->size = have;
        if (!inputEnded_ && have < wanted) {
            const size_t got = input_->read(next->data.get() + have, wanted - have);
            next->size += got;
            inputEnded_ = got < wanted - have;
        }
        if (next->size == 0)
            return nullptr;
        readTo_ += next->size;
        chunks_.push_back(std::move(next));
    }
    if (index < firstChunk_)
        return nullptr;
    return chunks_[static_cast<size_t>(index - firstChunk_)];
}

uint64_t InflateAhead::chunkOf(uint64_t offset)
{
    for (uint64_t index = firstChunk_;; ++index) {
        const std::shared_ptr<const Chunk> at = chunk(index);
        if (at == nullptr || offset < at->start + at->size)
            return index;
    }
}

void InflateAhead::dropChunksBefore(uint64_t index)
{
    while (firstChunk_ < index && !chunks_.empty()) {
        chunks_.pop_front();
        ++firstChunk_;
    }
}

void InflateAhead::offerTasks()
{
    if (!worthHelping_)
        return;
    const uint64_t current = chunkOf((chain_.empty() ? position_ : chainEnd_) >> 3);
    nextTask_ = std::max(nextTask_, current + 1);
    const size_t most = std::clamp<size_t>(aheadBudget / (2 * std::max<size_t>(lastLength_, 1)), 2,
                                           static_cast<size_t>(capacity_));
    while (ahead_.size() + chain_.size() < most) {
        std::shared_ptr<const Chunk> here = chunk(nextTask_);
        if (here == nullptr)
            return;
        auto task = std::make_shared<ChunkTask>(here, chunk(nextTask_ + 1), cancelled_, buffers_);
        if (!helpers_.offer(task))
            return;
        ahead_.push_back({here->start, std::move(task)});
        ++nextTask_;
    }
}

void InflateAhead::accept(std::shared_ptr<ChunkTask> task)
{
    // The last 32 KiB are filled in here, as the next output's history;
    // the rest by a helper, or when it is given.
    const size_t tail = task->length > historyBytes ? task->length - historyBytes : 0;
    task->resolve(chainHistory_, tail, task->length);
    if (tail > 0 && task->marked > 0) {
        task->body = std::make_shared<Resolution>(*task, chainHistory_, tail, cancelled_);
        helpers_.offerUrgent(task->body);
    }
    if (task->length >= historyBytes) {
        std::memcpy(chainHistory_.data(), task->bytes() + tail, historyBytes);
    } else {
        std::memmove(chainHistory_.data(), chainHistory_.data() + task->length, historyBytes - task->length);
        std::memcpy(chainHistory_.data() + historyBytes - task->length, task->bytes(), task->length);
    }
    // Chunks read from now on are to give about segmentBytes each.
    if (!task->final && task->endBit > task->startBit) {
        const uint64_t compressed = std::max<uint64_t>((task->endBit - task->startBit) / 8, 1);
        judge(task->length, compressed);
        const uint64_t fitting =
            uint64_t{sizes_.segmentBytes} * compressed / std::max<size_t>(task->length, 1);
        const size_t most = std::max<size_t>(sizes_.chunkBytes, 1);
        nextChunkBytes_ = static_cast<size_t>(
            std::clamp<uint64_t>(fitting, std::min(std::max<size_t>(sizes_.leastChunkBytes, 1), most), most));
    }
    chainEnd_ = task->endBit;
    chainFinal_ = task->final;
    lastLength_ = task->length;
    chain_.push_back(std::move(task));
}

bool InflateAhead::startChain()
{
    offerTasks();
    while (!ahead_.empty()) {
        Ahead &next = ahead_.front();
        if (position_ < next.start * 8)
            return false;
        // A chunk no helper has started is inflated here, without marks.
        if (next.task->callOff()) {
            ahead_.pop_front();
            continue;
        }
        helpers_.await(*next.task);
        ChunkTask &task = *next.task;
        if (task.usable && task.startBit > position_)
            return false;
        if (task.usable && task.startBit == position_ && produced_ >= historyBytes) {
            chainHistory_ = history();
            std::shared_ptr<ChunkTask> first = std::move(next.task);
            ahead_.pop_front();
            accept(std::move(first));
            extendChain();
            return true;
        }
        ahead_.pop_front();
    }
    return false;
}

void InflateAhead::extendChain()
{
    while (!chainFinal_ && !ahead_.empty() && ahead_.front().task->done()) {
        ChunkTask &task = *ahead_.front().task;
        if (task.usable && task.startBit > chainEnd_)
            return;
        std::shared_ptr<ChunkTask> next = std::move(ahead_.front().task);
        ahead_.pop_front();
        if (task.usable && task.startBit == chainEnd_)
            accept(std::move(next));
    }
}

void InflateAhead::judge(uint64_t output, uint64_t compressed)
{
    if (compressed >= sizes_.judgedAfter)
        worthHelping_ = output <= compressed * sizes_.mostHelpedRatio;
}

InflateAhead::History InflateAhead::history() const
{
    History linear{};
    const size_t at = static_cast<size_t>(produced_ % historyBytes);
    std::memcpy(linear.data(), window_.data() + at, historyBytes - at);
    std::memcpy(linear.data() + (historyBytes - at), window_.data(), at);
    return linear;
}

void InflateAhead::remember(const unsigned char *bytes, size_t count)
{
    if (count > historyBytes) {
        produced_ += count - historyBytes;
        bytes += count - historyBytes;
        count = historyBytes;
    }
    const size_t at = static_cast<size_t>(produced_ % historyBytes);
    const size_t first = std::min(count, historyBytes - at);
    std::memcpy(window_.data() + at, bytes, first);
    std::memcpy(window_.data(), bytes + first, count - first);
    produced_ += count;
}

bool InflateAhead::restart()
{
    if (inflateReset2(&zs_, -15) != Z_OK)
        return false;
    if (produced_ > 0) {
        const History linear = history();
        const auto have = static_cast<size_t>(std::min<uint64_t>(produced_, historyBytes));
        if (inflateSetDictionary(&zs_, linear.data() + (historyBytes - have), static_cast<uInt>(have)) !=
            Z_OK)
            return false;
    }
    feeding_ = chunkOf(position_ >> 3);
    dropChunksBefore(feeding_);
    const std::shared_ptr<const Chunk> at = chunk(feeding_);
    if (at == nullptr) {
        zs_.next_in = nullptr;
        zs_.avail_in = 0;
    } else {
        startAt(zs_, at->bytes(), at->size, at->start, position_);
    }
    positioned_ = true;
    return true;
}

size_t InflateAhead::inflateSome(unsigned char *out, size_t count)
{
    if (!positioned_ && !restart()) {
        ended_ = true;
        return 0;
    }
    std::shared_ptr<const Chunk> feeding = chunk(feeding_);
    if (zs_.avail_in == 0 && feeding != nullptr) {
        // On to the next chunk, when there is one.
        std::shared_ptr<const Chunk> next = chunk(feeding_ + 1);
        if (next != nullptr) {
            ++feeding_;
            dropChunksBefore(feeding_);
            feeding = std::move(next);
            zs_.next_in = const_cast<Bytef *>(feeding->bytes());
            zs_.avail_in = static_cast<uInt>(feeding->size);
        }
    }
    const bool lastInput = chunk(feeding_ + 1) == nullptr;
    const size_t room = std::min<size_t>(count, UINT_MAX);
    zs_.next_out = out;
    zs_.avail_out = static_cast<uInt>(room);
    const int status = inflate(&zs_, Z_BLOCK);
    const size_t made = room - zs_.avail_out;
    remember(out, made);
    // The end of the data (zlib stops at the end of the last block before it
    // says so; what follows is not data, however well it would inflate),
    // damage, or (no progress with every byte of the input given) an input
    // that ends inside the data.
    if (status != Z_OK || lastBlockEnded(zs_) || (zs_.avail_out > 0 && zs_.avail_in == 0 && lastInput)) {
        ended_ = true;
    } else if (atBlockEnd(zs_) && feeding != nullptr) {
        atBoundary_ = true;
        position_ = bitPosition(zs_, feeding->start, feeding->bytes());
        judge(produced_, position_ / 8);
    } else {
        atBoundary_ = false;
    }
    return made;
}

size_t InflateAhead::read(unsigned char *out, size_t count)
{
    size_t done = 0;
    while (done < count && !ended_) {
        if (!chain_.empty()) {
            ChunkTask &segment = *chain_.front();
            if (segmentRead_ == 0) {
                if (segment.body != nullptr)
                    helpers_.await(*segment.body);
                segment.dropSecond();
            }
            const size_t n = std::min(count - done, segment.length - segmentRead_);
            std::memcpy(out + done, segment.bytes() + segmentRead_, n);
            remember(out + done, n);
            segmentRead_ += n;
            helped_ += n;
            done += n;
            if (segmentRead_ == segment.length) {
                position_ = segment.endBit;
                ended_ = segment.final;
                atBoundary_ = true;
                positioned_ = false;
                segmentRead_ = 0;
                chain_.pop_front();
                dropChunksBefore(chunkOf(position_ >> 3));
                offerTasks();
                extendChain();
            }
            continue;
        }
        if (atBoundary_ && startChain())
            continue;
        done += inflateSome(out + done, count - done);
    }
    return done;
}
