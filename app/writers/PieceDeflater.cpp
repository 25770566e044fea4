#include "app/writers/PieceDeflater.h"

#include "app/writers/DeflateBlocks.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <libdeflate.h>
#include <zlib.h>

namespace
{

constexpr size_t zlibHeaderBytes = 2;
constexpr size_t adlerBytes = 4;
// An empty stored block that is not final, after the last block of a piece:
// three header bits, padding to the byte, LEN 0 and NLEN 0xffff.
constexpr size_t joinBytes = 5;
// The sample that chooses the method: a thirty-second of the rows, at least
// this much, in strips spread over the piece (one strip in the middle
// misjudges drawings whose middle differs from the rest); smaller data is
// compressed both ways and the smaller kept.
constexpr size_t sampleShare = 32;
constexpr size_t minimumSample = size_t(1) << 14;
constexpr size_t sampleStrips = 4;
// Data whose sample libdeflate compresses below this share is dense
// (drawings, text, flat colour): a level higher there costs little and
// often gains a tenth.
constexpr double denseShare = 0.15;
// zlib's sample must be this much smaller than libdeflate's for zlib to
// compress dense data.
constexpr double zlibGain = 0.97;
// zlib counts in 32-bit units; pieces are handed to it in parts below this.
constexpr size_t zlibStep = size_t(1) << 30;

struct FreeCompressor {
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

// A compressor holds several hundred kilobytes of match-finder tables; each
// thread keeps one per level for all the images it writes instead of
// allocating them anew for every piece.
libdeflate_compressor *compressorFor(int level)
{
    thread_local std::unique_ptr<libdeflate_compressor, FreeCompressor> compressors[13];
    std::unique_ptr<libdeflate_compressor, FreeCompressor> &slot = compressors[level];
    if (!slot)
        slot.reset(libdeflate_alloc_compressor(level));
    return slot.get();
}

void putU32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// The zlib header for data compressed at libdeflate's level: deflate with a
// 32 KiB window, the level's class, and the check bits that make the two
// bytes a multiple of 31.
void zlibHeader(int level, uint8_t *out)
{
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const unsigned header = (0x78u << 8) | (levelClass << 6);
    const unsigned checked = header + 31 - header % 31;
    out[0] = static_cast<uint8_t>(checked >> 8);
    out[1] = static_cast<uint8_t>(checked);
}

// libdeflate ends its data with a final block. For another piece to follow,
// that block is made an ordinary one and an empty stored block brings the
// data to a byte boundary. out holds size bytes and room for joinBytes more;
// returns the new size, 0 when the data does not read back.
size_t joinable(uint8_t *out, size_t size, size_t plain)
{
    uint64_t lastHeader = 0;
    uint64_t end = 0;
    if (!findFinalBlock(out, size, plain, lastHeader, end))
        return 0;
    out[lastHeader / 8] = static_cast<uint8_t>(out[lastHeader / 8] & ~(1u << (lastHeader % 8)));
    if (end % 8 != 0)
        out[end / 8] = static_cast<uint8_t>(out[end / 8] & ((1u << (end % 8)) - 1));
    std::memset(out + size, 0, joinBytes);
    // The stored block's three zero bits follow the end-of-block code.
    size_t at = static_cast<size_t>((end + 3 + 7) / 8);
    out[at++] = 0x00;
    out[at++] = 0x00;
    out[at++] = 0xff;
    out[at++] = 0xff;
    return at;
}

// One of a thread's zlib streams, reset for each use: its window and tables
// are several hundred kilobytes, made once.
class ZlibStream
{
  public:
    ZlibStream(int level, int strategy)
    {
        ready_ = deflateInit2(&z_, level, Z_DEFLATED, -15, 8, strategy) == Z_OK;
    }
    ~ZlibStream()
    {
        if (ready_)
            deflateEnd(&z_);
    }
    ZlibStream(const ZlibStream &) = delete;
    ZlibStream &operator=(const ZlibStream &) = delete;

    z_stream *reset() { return ready_ && deflateReset(&z_) == Z_OK ? &z_ : nullptr; }

  private:
    z_stream z_{};
    bool ready_ = false;
};

ZlibStream &zlibStreamFor(PieceDeflater::Coder coder)
{
    thread_local ZlibStream runs(Z_DEFAULT_COMPRESSION, Z_RLE);
    // Filtered rows are mostly small differences; short matches in them
    // rarely pay.
    thread_local ZlibStream matches(6, Z_FILTERED);
    return coder == PieceDeflater::Coder::ZlibRuns ? runs : matches;
}

// zlib's coder over data, after the bytes of history (the end of the data
// before it, for matches that reach back into it): raw deflate data that
// ends (last) or is flushed to a byte boundary in a block that is not final.
// Returns the size, 0 on failure.
size_t deflateZlib(PieceDeflater::Coder coder, std::span<const uint8_t> history, const uint8_t *data,
                   size_t size, bool last, uint8_t *out, size_t capacity)
{
    z_stream *z = zlibStreamFor(coder).reset();
    if (z == nullptr)
        return 0;
    if (!history.empty() &&
        deflateSetDictionary(z, history.data(), static_cast<uInt>(history.size())) != Z_OK)
        return 0;
    z->next_out = out;
    size_t given = 0;
    for (;;) {
        if (z->avail_in == 0 && given < size) {
            const size_t step = std::min(size - given, zlibStep);
            z->next_in = const_cast<Bytef *>(data + given);
            z->avail_in = static_cast<uInt>(step);
            given += step;
        }
        z->avail_out = static_cast<uInt>(std::min(capacity - z->total_out, zlibStep));
        const int flush = given < size ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        const int result = deflate(z, flush);
        if (result == Z_STREAM_ERROR || result == Z_BUF_ERROR)
            return 0;
        if (flush == Z_FINISH && result == Z_STREAM_END)
            return z->total_out;
        // A flush is complete when deflate leaves output room unused.
        if (flush == Z_SYNC_FLUSH && z->avail_in == 0 && z->avail_out != 0)
            return z->total_out;
        if (z->total_out == capacity)
            return 0;
    }
}

// Output room for size bytes by either coder, with the header, the join
// and the checksum.
size_t roomFor(libdeflate_compressor *compressor, size_t size)
{
    const size_t matches = libdeflate_deflate_compress_bound(compressor, size);
    // zlib's run-length coder: stored blocks at worst, five bytes for each
    // 16 KiB, plus its flush.
    const size_t runs = size + (size >> 12) * 2 + 64;
    return zlibHeaderBytes + std::max(matches, runs) + joinBytes + adlerBytes;
}

// One level above level, for data where more search pays.
int denseLevelOf(int level)
{
    return level < 12 ? level + 1 : 12;
}

// Compresses data with method into out: raw deflate data, after the zlib
// header for the first piece, that ends on a byte boundary in a block that
// is not final, so another piece can follow, unless last. history: the end
// of the piece before, which zlib's matches may reach into. Returns the
// size, 0 on failure.
size_t deflateWith(PieceDeflater::Method method, bool first, std::span<const uint8_t> history,
                   const uint8_t *data, size_t size, bool last, PieceDeflater::Buffer &out)
{
    using Coder = PieceDeflater::Coder;
    libdeflate_compressor *compressor = compressorFor(method.level);
    if (compressor == nullptr)
        return 0;
    uint8_t *bytes = out.reserve(roomFor(compressor, size));
    size_t at = 0;
    if (first) {
        zlibHeader(method.level, bytes);
        at = zlibHeaderBytes;
    }
    const size_t room = out.size() - at - joinBytes - adlerBytes;
    size_t produced = 0;
    if (method.coder == Coder::Libdeflate) {
        produced = libdeflate_deflate_compress(compressor, data, size, bytes + at, room);
        if (produced != 0 && !last)
            produced = joinable(bytes + at, produced, size);
    } else {
        produced =
            deflateZlib(method.coder, method.coder == Coder::Zlib ? history : std::span<const uint8_t>(),
                        data, size, last, bytes + at, room);
    }
    return produced == 0 ? 0 : at + produced;
}

// Whether a piece of size bytes is sampled for its method; a smaller one is
// compressed by every coder.
bool sampled(size_t size)
{
    return std::max(size / sampleShare, minimumSample) < size;
}

// Whether pieces compressed with method (none: every coder) reach into the
// piece before: only zlib's own matches do.
bool reachesBack(const std::optional<PieceDeflater::Method> &method)
{
    return !method || method->coder == PieceDeflater::Coder::Zlib;
}

// The method for data that a sample of its rows favours (see
// PieceDeflater::choose), its output in scratch.
PieceDeflater::Method chooseMethod(int level, const uint8_t *data, size_t size, size_t rowBytes,
                                   PieceDeflater::Buffer &scratchRoom)
{
    using Coder = PieceDeflater::Coder;
    const size_t wanted = std::max(size / sampleShare, minimumSample);
    const size_t rows = size / rowBytes;
    const size_t stripRows = std::clamp<size_t>((wanted / sampleStrips + rowBytes - 1) / rowBytes, 1, rows);
    const size_t stripSize = stripRows * rowBytes;
    libdeflate_compressor *compressor = compressorFor(level);
    if (compressor == nullptr)
        return {Coder::ZlibRuns, level};
    uint8_t *scratch = scratchRoom.reserve(roomFor(compressor, stripSize));
    // Strip k is centred at (2k + 1) / 8 of the rows.
    auto strip = [&](size_t k) {
        const size_t centre = rows * (2 * k + 1) / (2 * sampleStrips);
        return data + std::min(rows - stripRows, centre - std::min(centre, stripRows / 2)) * rowBytes;
    };
    size_t matches = 0;
    size_t runs = 0;
    for (size_t k = 0; k < sampleStrips; ++k) {
        const size_t m =
            libdeflate_deflate_compress(compressor, strip(k), stripSize, scratch, scratchRoom.size());
        const size_t r =
            deflateZlib(Coder::ZlibRuns, {}, strip(k), stripSize, true, scratch, scratchRoom.size());
        if (m == 0 || r == 0)
            return {Coder::Libdeflate, level};
        matches += m;
        runs += r;
    }
    // Runs of equal bytes only win on noisy rows (photographs), which never
    // pack densely; dense strips (the blank margins of a drawing, say) tell
    // nothing of the rows between them, where matches do better. A tie goes
    // to the run-length coder, the fastest.
    const bool dense =
        static_cast<double>(matches) < denseShare * static_cast<double>(stripSize * sampleStrips);
    if (!dense)
        return {runs <= matches ? Coder::ZlibRuns : Coder::Libdeflate, level};
    // Dense data: zlib's longer search for matches sometimes gains a tenth
    // and more (drawings repeated across the width), and costs little here.
    size_t zlib = 0;
    for (size_t k = 0; k < sampleStrips; ++k) {
        const size_t z = deflateZlib(Coder::Zlib, {}, strip(k), stripSize, true, scratch, scratchRoom.size());
        if (z == 0)
            return {Coder::Libdeflate, denseLevelOf(level)};
        zlib += z;
    }
    if (static_cast<double>(zlib) < zlibGain * static_cast<double>(matches))
        return {Coder::Zlib, level};
    return {Coder::Libdeflate, denseLevelOf(level)};
}

} // namespace

PieceDeflater::PieceDeflater(int level) : level_(std::clamp(level, 1, 12)) {}

PieceDeflater::~PieceDeflater() = default;

PieceDeflater::Method PieceDeflater::choose(const uint8_t *data, size_t size, size_t rowBytes)
{
    return chooseMethod(level_, data, size, rowBytes, scratch_);
}

bool PieceDeflater::plan(Piece &piece, size_t size, size_t rowBytes, bool last)
{
    if (failed_ || choosing_ || size == 0 || rowBytes == 0) {
        failed_ = true;
        return false;
    }
    piece.level_ = level_;
    piece.first_ = !started_;
    piece.last_ = last;
    piece.choosing_ = false;
    piece.history_.clear();
    piece.produced_ = 0;
    if (!sampled(size)) {
        // Small: every coder on every row, the smallest kept.
        piece.method_.reset();
    } else if (chosen_) {
        // The rows of one image are alike: the first piece's sample decides
        // for all of them, so that an image streamed in small pieces does not
        // pay for a sample of every piece.
        piece.method_ = chosen_;
    } else {
        piece.method_.reset();
        piece.choosing_ = choosing_ = true;
    }
    piece.needsHistory_ = !piece.choosing_ && !piece.first_ && reachesBack(piece.method_);
    started_ = true;
    return true;
}

bool PieceDeflater::adopt(Piece &piece)
{
    if (failed_ || !choosing_ || !piece.choosing_ || !piece.method_) {
        failed_ = true;
        return false;
    }
    chosen_ = piece.method_;
    choosing_ = piece.choosing_ = false;
    piece.needsHistory_ = !piece.first_ && reachesBack(piece.method_);
    return true;
}

bool PieceDeflater::mayNeedHistory(size_t size) const
{
    return !sampled(size) || !chosen_ || reachesBack(chosen_);
}

std::span<const uint8_t> PieceDeflater::join(Piece &piece)
{
    if (failed_ || piece.produced_ == 0) {
        failed_ = true;
        return {};
    }
    adler_ = static_cast<uint32_t>(adler32_combine(adler_, piece.adler_, static_cast<z_off_t>(piece.size_)));
    if (piece.last_) {
        putU32(piece.out_.data() + piece.produced_, adler_);
        piece.produced_ += adlerBytes;
    }
    return piece.bytes();
}

bool PieceDeflater::prepare(Piece &piece, const uint8_t *data, size_t size, size_t rowBytes, bool last)
{
    if (!plan(piece, size, rowBytes, last))
        return false;
    if (piece.choosing_) {
        piece.choose(data, size, rowBytes);
        if (!adopt(piece))
            return false;
    }
    if (piece.needsHistory_)
        piece.history_ = history_;
    if (!last) {
        const size_t kept = std::min(size, historyBytes);
        history_.assign(data + size - kept, data + size);
    }
    return true;
}

void PieceDeflater::Piece::choose(const uint8_t *data, size_t size, size_t rowBytes)
{
    method_ = chooseMethod(level_, data, size, rowBytes, scratch_);
}

void PieceDeflater::Piece::setHistory(std::span<const uint8_t> before)
{
    const size_t kept = std::min(before.size(), historyBytes);
    history_.assign(before.end() - static_cast<std::ptrdiff_t>(kept), before.end());
}

bool PieceDeflater::Piece::run(const uint8_t *data, size_t size)
{
    produced_ = 0;
    if (choosing_)
        return false;
    adler_ = libdeflate_adler32(1, data, size);
    size_ = size;
    size_t produced = 0;
    if (!method_) {
        // A higher level costs next to nothing on small data.
        produced =
            deflateWith({Coder::Libdeflate, denseLevelOf(level_)}, first_, history_, data, size, last_, out_);
        for (Coder coder : {Coder::ZlibRuns, Coder::Zlib}) {
            const size_t other = deflateWith({coder, level_}, first_, history_, data, size, last_, scratch_);
            if (other != 0 && (produced == 0 || other < produced)) {
                std::swap(out_, scratch_);
                produced = other;
            }
        }
    } else {
        produced = deflateWith(*method_, first_, history_, data, size, last_, out_);
    }
    produced_ = produced;
    return produced != 0;
}

std::span<const uint8_t> PieceDeflater::compress(const uint8_t *data, size_t size, size_t rowBytes, bool last)
{
    if (!prepare(own_, data, size, rowBytes, last) || !own_.run(data, size)) {
        failed_ = true;
        return {};
    }
    return join(own_);
}
