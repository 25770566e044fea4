#include "app/writers/PngEncoder.h"

#include "filters/RedBlueSwap.h"
#include "filters/TaskHelpers.h"

#include <algorithm>
#include <cstring>

#include <libdeflate.h>
#include <zlib.h>

namespace
{

constexpr size_t idatSize = size_t(1) << 18;
constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// PNG integers have their most significant byte first; shifting gives that order on any machine.
void putU32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// The 0 for an unknown type must be tested along with validDepth, which would by itself accept
// type 5 at 8 bits.
int channelsOf(int colourType)
{
    switch (colourType) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

bool validDepth(int colourType, int depth)
{
    // Gray and palette rows may have sub-byte samples.
    if (colourType == 0 || colourType == 3)
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    return depth == 8;
}

} // namespace

// One piece of rows on its way through a helper: it owns all it reads and
// writes, so it may finish after the encoder is gone. It filters its rows in
// place and compresses them; the piece that chooses the stream's method
// stops once it has chosen, and another job compresses its rows.
struct PngEncoder::PieceJob : HelperTask {
    // size bytes of rows of rowBytes, each behind a byte for its filter
    // type; filtered once filtered is set.
    std::unique_ptr<uint8_t[]> rows;
    size_t size = 0;
    bool filtered = false;
    // The unfiltered row above them, empty above the image's first row.
    std::vector<uint8_t> above;
    // The end of the piece before: its filtered bytes are the history, when
    // the coder reaches back.
    RowRun before;
    PngFilterChoice filter = PngFilterChoice::None;
    size_t rowBytes = 0;
    size_t bytesPerPixel = 1;
    // Set before the job is offered: it only chooses the method.
    bool choosing = false;
    PieceDeflater::Piece piece;
    bool ok = false;
    bool offered = false;

    void execute() override
    {
        const size_t stride = rowBytes + 1;
        if (!filtered) {
            filterPngRows(filter, rows.get(), size / stride, above.empty() ? nullptr : above.data(), rowBytes,
                          bytesPerPixel);
            filtered = true;
        }
        if (choosing) {
            piece.choose(rows.get(), size, stride);
            ok = true;
            return;
        }
        if (piece.needsHistory()) {
            if (!before.filtered) {
                filterPngRows(filter, before.rows.data(), before.rows.size() / stride,
                              before.above.empty() ? nullptr : before.above.data(), rowBytes, bytesPerPixel);
                before.filtered = true;
            }
            piece.setHistory(before.rows);
        }
        ok = piece.run(rows.get(), size);
    }

    // A job that compresses the rows this one, which has run, filtered.
    std::shared_ptr<PieceJob> compressing()
    {
        auto next = std::make_shared<PieceJob>();
        next->rows = std::move(rows);
        next->size = size;
        next->filtered = filtered;
        next->before = std::move(before);
        next->filter = filter;
        next->rowBytes = rowBytes;
        next->bytesPerPixel = bytesPerPixel;
        next->piece = std::move(piece);
        return next;
    }
};

// Writes the encoder's queued pieces to its file in order. It reaches into
// the encoder, which waits for it before it writes anything else or goes.
class PngEncoder::Drain : public HelperTask
{
  public:
    explicit Drain(PngEncoder &encoder) : encoder_(encoder) {}

  protected:
    void execute() override { encoder_.drainWrites(); }

  private:
    PngEncoder &encoder_;
};

PngEncoder::PngEncoder(std::FILE *file, const PngCompression &compression, TaskHelpers *helpers)
    : out_(file), compression_(compression), deflater_(compression.level), helpers_(helpers)
{
}

PngEncoder::~PngEncoder()
{
    awaitWrites();
}

// The length counts the data alone, while the checksum covers type and data, hence the start at
// head + 4. An empty chunk may pass null data. Write errors are not returned here; callers learn
// of them from out_.
void PngEncoder::chunk(const char type[4], const uint8_t *data, size_t size)
{
    uint8_t head[8];
    putU32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    out_.bytes(head, 8);
    if (size > 0)
        out_.bytes(data, size);
    uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (size > 0)
        crc = libdeflate_crc32(crc, data, size);
    uint8_t tail[4];
    putU32(tail, crc);
    out_.bytes(tail, 4);
}

bool PngEncoder::begin(const PngLayout &layout)
{
    if (begun_)
        return false;
    begun_ = true;
    const int channels = channelsOf(layout.colourType);
    if (channels == 0 || !validDepth(layout.colourType, layout.bitDepth) || layout.width == 0 ||
        layout.height == 0 || layout.width > 0x7fffffffu || layout.height > 0x7fffffffu) {
        failed_ = true;
        return false;
    }
    if (layout.colourType == 3 &&
        (layout.palette.empty() || layout.palette.size() > (size_t(1) << layout.bitDepth))) {
        failed_ = true;
        return false;
    }
    const uint64_t bits = uint64_t(layout.width) * uint64_t(channels) * uint64_t(layout.bitDepth);
    const uint64_t rowBytes = (bits + 7) / 8;
    // A row and its filtered copies are held at once; keep that sane.
    if (rowBytes > (uint64_t(1) << 30)) {
        failed_ = true;
        return false;
    }
    rowBytes_ = static_cast<size_t>(rowBytes);
    bytesPerPixel_ = std::max<size_t>(1, static_cast<size_t>(channels * layout.bitDepth / 8));
    rgb8_ = layout.colourType == 2 && layout.bitDepth == 8;
    height_ = layout.height;
    // Filtering only pays on whole-byte samples of continuous tone.
    filter_ = layout.colourType == 3 || layout.bitDepth < 8 ? PngFilterChoice::None : compression_.filter;

    // A piece holds at least one row.
    const uint64_t filteredRow = rowBytes + 1;
    const uint64_t filteredTotal = filteredRow * uint64_t(layout.height);
    const bool whole = filteredTotal <= compression_.wholeImageLimit;
    const uint64_t piece =
        whole ? filteredTotal : std::max(filteredRow, compression_.pieceBytes / filteredRow * filteredRow);
    pieceCapacity_ = static_cast<size_t>(piece);
    // An image of one piece has nothing to overlap with; with one task in
    // flight, the encoder would wait for each piece as soon as it is given.
    // Two pieces in flight a helper: with one, the encoder waited for the
    // oldest while the helpers done with the newer ones had nothing to do
    // (the 8000 x 8000 image at 8 jobs: 0.272 s, 0.259 s with two, 0.268 s
    // with three).
    const int capacity = helpers_ != nullptr ? helpers_->capacity() : 0;
    helped_ = capacity > 1 && piece < filteredTotal;
    keep_ = helped_ ? 2 * static_cast<size_t>(capacity) - 1 : 0;
    pendingRaw_ = helped_;
    if (filter_ != PngFilterChoice::None)
        previous_.assign(rowBytes_, 0);
    pending_ = std::make_unique_for_overwrite<uint8_t[]>(pieceCapacity_);

    out_.bytes(signature, sizeof signature);
    uint8_t ihdr[13];
    putU32(ihdr, layout.width);
    putU32(ihdr + 4, layout.height);
    ihdr[8] = static_cast<uint8_t>(layout.bitDepth);
    ihdr[9] = static_cast<uint8_t>(layout.colourType);
    ihdr[10] = 0; // deflate
    ihdr[11] = 0; // adaptive filtering
    ihdr[12] = 0; // not interlaced
    chunk("IHDR", ihdr, sizeof ihdr);
    if (!layout.iccProfile.empty()) {
        // The profile name, a zero, the compression method, then the
        // zlib-compressed profile.
        static const char name[] = "ICC profile";
        uLongf packedSize = compressBound(static_cast<uLong>(layout.iccProfile.size()));
        std::vector<uint8_t> data(sizeof name + 1 + packedSize);
        std::memcpy(data.data(), name, sizeof name);
        data[sizeof name] = 0;
        if (compress2(data.data() + sizeof name + 1, &packedSize, layout.iccProfile.data(),
                      static_cast<uLong>(layout.iccProfile.size()), 9) != Z_OK) {
            failed_ = true;
            return false;
        }
        data.resize(sizeof name + 1 + packedSize);
        chunk("iCCP", data.data(), data.size());
    }
    if (layout.colourType == 3) {
        std::vector<uint8_t> plte;
        for (const RgbQuad &c : layout.palette) {
            plte.push_back(c.red);
            plte.push_back(c.green);
            plte.push_back(c.blue);
        }
        chunk("PLTE", plte.data(), plte.size());
    }
    if (layout.xPelsPerMeter > 0 && layout.yPelsPerMeter > 0) {
        uint8_t phys[9];
        putU32(phys, static_cast<uint32_t>(layout.xPelsPerMeter));
        putU32(phys + 4, static_cast<uint32_t>(layout.yPelsPerMeter));
        phys[8] = 1; // metres
        chunk("pHYs", phys, sizeof phys);
    }
    if (!out_.ok())
        failed_ = true;
    return !failed_;
}

bool PngEncoder::writeRow(const uint8_t *row)
{
    return putRow(row, false);
}

bool PngEncoder::writeBgrRow(const uint8_t *row)
{
    if (!rgb8_) {
        failed_ = true;
        return false;
    }
    return putRow(row, true);
}

bool PngEncoder::putRow(const uint8_t *row, bool blueFirst)
{
    if (!begun_ || failed_ || rowsDone_ >= height_) {
        failed_ = true;
        return false;
    }
    if (pendingSize_ + rowBytes_ + 1 > pieceCapacity_ && !compressPiece(false)) {
        failed_ = true;
        return false;
    }
    uint8_t *slot = pending_.get() + pendingSize_;
    if (pendingRaw_) {
        slot[0] = static_cast<uint8_t>(PngFilter::None);
        if (blueFirst)
            swapRedAndBlue(row, slot + 1, rowBytes_ / 3);
        else
            std::memcpy(slot + 1, row, rowBytes_);
    } else {
        if (blueFirst) {
            swapped_.resize(rowBytes_);
            swapRedAndBlue(row, swapped_.data(), rowBytes_ / 3);
            row = swapped_.data();
        }
        filterPngRow(filter_, row, rowsDone_ == 0 ? nullptr : previous_.data(), rowBytes_, bytesPerPixel_,
                     slot);
        if (filter_ != PngFilterChoice::None)
            std::memcpy(previous_.data(), row, rowBytes_);
    }
    pendingSize_ += rowBytes_ + 1;
    ++rowsDone_;
    return true;
}

bool PngEncoder::writeData(std::span<const uint8_t> packed)
{
    for (size_t at = 0; at < packed.size(); at += idatSize)
        chunk("IDAT", packed.data() + at, std::min(idatSize, packed.size() - at));
    return out_.ok();
}

bool PngEncoder::compressPiece(bool last)
{
    if (helped_)
        return offerPiece(last);
    const std::span<const uint8_t> packed =
        deflater_.compress(pending_.get(), pendingSize_, rowBytes_ + 1, last);
    if (packed.empty())
        return false;
    pendingSize_ = 0;
    return writeData(packed);
}

bool PngEncoder::offerPiece(bool last)
{
    // This piece's method may be the one an earlier piece is choosing.
    if (!settleChoice())
        return false;
    const size_t stride = rowBytes_ + 1;
    const size_t rows = pendingSize_ / stride;
    auto job = std::make_shared<PieceJob>();
    if (!sparePieces_.empty()) {
        job->piece = std::move(sparePieces_.back());
        sparePieces_.pop_back();
    }
    if (!deflater_.plan(job->piece, pendingSize_, stride, last))
        return false;
    job->choosing = job->piece.choosing();
    job->size = pendingSize_;
    job->filtered = !pendingRaw_;
    job->filter = filter_;
    job->rowBytes = rowBytes_;
    job->bytesPerPixel = bytesPerPixel_;
    job->before = std::move(tail_);
    tail_ = RowRun{};
    const bool firstPiece = rowsDone_ == rows;
    if (pendingRaw_ && !firstPiece)
        job->above = previous_;
    const uint8_t *end = pending_.get() + pendingSize_;
    // What the next piece needs of this one: the last unfiltered row, and
    // the end its history comes from.
    if (pendingRaw_ && filter_ != PngFilterChoice::None)
        std::memcpy(previous_.data(), end - rowBytes_, rowBytes_);
    const size_t next = std::min(pieceCapacity_, size_t(height_ - rowsDone_) * stride);
    if (!last && deflater_.mayNeedHistory(next)) {
        const size_t kept = std::min(pendingSize_, PieceDeflater::historyBytes);
        tail_.filtered = !pendingRaw_;
        if (tail_.filtered) {
            tail_.rows.assign(end - kept, end);
        } else {
            const size_t tailRows = (kept + stride - 1) / stride;
            const uint8_t *start = end - tailRows * stride;
            tail_.rows.assign(start, end);
            if (tailRows < rows)
                tail_.above.assign(start - rowBytes_, start);
            else
                tail_.above = job->above;
        }
    }
    job->rows = std::move(pending_);
    pendingSize_ = 0;
    inFlight_.push_back(job);
    job->offered = helpers_->offer(job);
    behind_ = false;
    if (!last) {
        if (!spareRows_.empty()) {
            pending_ = std::move(spareRows_.back());
            spareRows_.pop_back();
        } else {
            pending_ = std::make_unique_for_overwrite<uint8_t[]>(pieceCapacity_);
        }
    }
    // Each piece goes to the helpers as one its writer will wait for; one
    // they refuse (a run that is stopping) is offered again with the next,
    // and filtered and compressed here when it is the oldest of too many.
    if (!collect(last ? 0 : keep_))
        return false;
    // The helpers filter the next piece's rows too while they keep up with
    // the pieces; while they fall behind, the rows are filtered as they
    // come, as they are without helpers.
    pendingRaw_ = !behind_;
    return true;
}

bool PngEncoder::settleChoice()
{
    for (std::shared_ptr<PieceJob> &job : inFlight_) {
        if (!job->choosing)
            continue;
        helpers_->await(*job);
        if (!job->ok || !deflater_.adopt(job->piece))
            return false;
        // At most one piece chooses.
        job = job->compressing();
        return true;
    }
    return true;
}

bool PngEncoder::collect(size_t keep)
{
    for (const std::shared_ptr<PieceJob> &job : inFlight_) {
        if (!job->offered && !(job->offered = helpers_->offerUrgent(job)))
            break;
    }
    while (!inFlight_.empty()) {
        const std::shared_ptr<PieceJob> job = inFlight_.front();
        if (inFlight_.size() > keep) {
            behind_ = behind_ || !job->done();
            helpers_->await(*job);
        } else if (!job->done())
            break;
        if (job->choosing) {
            // Its rows are still to be compressed, by a job of their own.
            if (!settleChoice())
                return false;
            continue;
        }
        inFlight_.pop_front();
        const std::span<const uint8_t> packed =
            job->ok ? deflater_.join(job->piece) : std::span<const uint8_t>();
        // The job has run: no thread touches its buffers again.
        spareRows_.push_back(std::move(job->rows));
        if (packed.empty() || !queueWrite(std::move(job->piece)))
            return false;
    }
    return true;
}

bool PngEncoder::queueWrite(PieceDeflater::Piece piece)
{
    bool start = false;
    {
        std::unique_lock<std::mutex> lock(writeMutex_);
        if (writeFailed_)
            return false;
        toWrite_.push_back(std::move(piece));
        for (PieceDeflater::Piece &written : writtenPieces_)
            sparePieces_.push_back(std::move(written));
        writtenPieces_.clear();
        start = !draining_;
        draining_ = true;
    }
    if (start) {
        drain_ = std::make_shared<Drain>(*this);
        // One the helpers cannot take runs here, once too much is queued.
        helpers_->offerUrgent(drain_);
    }
    std::unique_lock<std::mutex> lock(writeMutex_);
    if (toWrite_.size() <= keep_)
        return !writeFailed_;
    lock.unlock();
    if (drain_->runOnce())
        return awaitWrites();
    lock.lock();
    wrote_.wait(lock, [this] { return toWrite_.size() <= keep_ / 2 || !draining_; });
    return !writeFailed_;
}

void PngEncoder::drainWrites()
{
    std::unique_lock<std::mutex> lock(writeMutex_);
    while (!toWrite_.empty() && !writeFailed_) {
        PieceDeflater::Piece piece = std::move(toWrite_.front());
        lock.unlock();
        // However it ends, the drain ends with draining_ cleared, or the
        // encoder would wait for it for ever.
        bool written = false;
        try {
            written = writeData(piece.bytes());
        } catch (...) {
        }
        lock.lock();
        toWrite_.pop_front();
        writtenPieces_.push_back(std::move(piece));
        writeFailed_ = writeFailed_ || !written;
        wrote_.notify_all();
    }
    toWrite_.clear();
    draining_ = false;
    wrote_.notify_all();
}

bool PngEncoder::awaitWrites()
{
    std::shared_ptr<Drain> drain;
    {
        std::unique_lock<std::mutex> lock(writeMutex_);
        if (!draining_)
            return !writeFailed_;
        drain = drain_;
    }
    helpers_->await(*drain);
    std::unique_lock<std::mutex> lock(writeMutex_);
    wrote_.wait(lock, [this] { return !draining_; });
    return !writeFailed_;
}

bool PngEncoder::finish()
{
    if (!begun_ || failed_ || rowsDone_ != height_)
        return false;
    const bool compressed = compressPiece(true) && awaitWrites();
    pending_.reset();
    spareRows_.clear();
    sparePieces_.clear();
    if (!compressed)
        return false;
    chunk("IEND", nullptr, 0);
    return out_.flush();
}
