// PngEncoder: writes a PNG file from rows handed in top row first, so an
// image can be written in bands without ever being whole in memory.
#pragma once

#include "app/writers/FileSink.h"
#include "app/writers/PieceDeflater.h"
#include "app/writers/PngRowFilter.h"
#include "filters/Bitmap.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class TaskHelpers;

struct PngLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 8;             // 1, 2, 4 or 8
    int colourType = 2;           // 0 gray, 2 RGB, 3 palette, 4 gray and alpha, 6 RGB and alpha
    std::vector<RgbQuad> palette; // colour type 3: 1 to 2^bitDepth entries
    int32_t xPelsPerMeter = 0;    // pHYs when both are positive
    int32_t yPelsPerMeter = 0;
    std::vector<uint8_t> iccProfile; // iCCP when not empty
};

// How the image data is compressed (see PieceDeflater): libdeflate at level
// or zlib's run-length coder, the filtered rows of an image of up to
// wholeImageLimit bytes in one piece. A larger image is compressed in pieces
// of pieceBytes, joined into one zlib stream, so memory stays bounded by a
// piece and its compressed form; a piece compressed by libdeflate or the
// run-length coder starts without the history of the one before, which
// costs a few hundred bytes each, and one by zlib's own coder starts with it.
struct PngCompression {
    int level = 5; // 1 to 12
    // For 8-bit samples; palette and sub-byte rows are never filtered.
    PngFilterChoice filter = PngFilterChoice::Adaptive;
    uint64_t wholeImageLimit = uint64_t(16) << 20;
    uint64_t pieceBytes = uint64_t(4) << 20;
};

class PngEncoder
{
  public:
    // Writes to file, which stays open and owned by the caller. With
    // helpers that take more than one task, the rows of an image of several
    // pieces are filtered and compressed a piece at a time by idle helpers
    // while the next rows come, and the compressed pieces written to the
    // file in order by a helper; the bytes are the same.
    explicit PngEncoder(std::FILE *file, const PngCompression &compression = PngCompression{},
                        TaskHelpers *helpers = nullptr);
    ~PngEncoder();
    PngEncoder(const PngEncoder &) = delete;
    PngEncoder &operator=(const PngEncoder &) = delete;

    // Checks the layout and writes the header chunks. False when the layout
    // is not a valid PNG header or the write failed.
    bool begin(const PngLayout &layout);
    // Bytes of one row: ceil(width * channels * bitDepth / 8).
    size_t rowBytes() const { return rowBytes_; }
    // Adds the next row (rowBytes() bytes, samples in PNG order, unused low
    // bits of the last byte cleared). False after an error or past the last row.
    bool writeRow(const uint8_t *row);
    // The same for an 8-bit RGB image's row given blue first, as bitmaps
    // hold it: it is put in PNG order as it is copied. False for other
    // layouts.
    bool writeBgrRow(const uint8_t *row);
    // Ends the data and writes the last chunks; false unless every row was
    // given and every write succeeded.
    bool finish();

  private:
    struct PieceJob;
    class Drain;
    // The end of a piece, for the next piece's history: its filtered bytes,
    // or its last unfiltered rows, one after another each behind a byte for
    // its filter type, with the unfiltered row above them (empty above the
    // image's first row), to be filtered by the next piece's helper.
    struct RowRun {
        bool filtered = false;
        std::vector<uint8_t> above;
        std::vector<uint8_t> rows;
    };

    void chunk(const char type[4], const uint8_t *data, size_t size);
    bool compressPiece(bool last);
    bool writeData(std::span<const uint8_t> packed);
    // The pending rows as a piece for the helpers.
    bool offerPiece(bool last);
    // Waits for the piece that chooses the stream's method, if one is in
    // flight, and hands it on to be compressed.
    bool settleChoice();
    // Hands the compressed pieces in order to the drain, waiting for the
    // oldest while more than keep are in flight.
    bool collect(size_t keep);
    // Queues a joined piece for the drain, starting one when none runs, and
    // waits while more than keep_ are queued.
    bool queueWrite(PieceDeflater::Piece piece);
    // Returns once every piece queued is written; false when a write failed.
    bool awaitWrites();
    // Writes the queued pieces in order until none is left (the drain's work).
    void drainWrites();
    // writeRow() of a row in PNG order, or blue first.
    bool putRow(const uint8_t *row, bool blueFirst);

    FileSink out_;
    PngCompression compression_;
    bool failed_ = false;
    bool begun_ = false;
    size_t rowBytes_ = 0;
    size_t bytesPerPixel_ = 1;
    bool rgb8_ = false; // colour type 2 at 8 bits
    // A blue-first row in PNG order, where the row is filtered here.
    std::vector<uint8_t> swapped_;
    PngFilterChoice filter_ = PngFilterChoice::None;
    uint32_t height_ = 0;
    uint32_t rowsDone_ = 0;
    // The unfiltered row above the next row to filter: the last row given,
    // or while the pending rows are left to a helper the row above them.
    std::vector<uint8_t> previous_;
    // Rows not yet compressed: pendingSize_ of pieceCapacity_ bytes. They
    // are filtered as they come, or, while the helpers have time for it
    // (pendingRaw_), left unfiltered, each behind a byte for its filter
    // type, for the helper that compresses them to filter.
    std::unique_ptr<uint8_t[]> pending_;
    bool pendingRaw_ = false;
    // Whether the last piece offered found the oldest in flight not done.
    bool behind_ = false;
    size_t pieceCapacity_ = 0;
    size_t pendingSize_ = 0;
    PieceDeflater deflater_;
    TaskHelpers *helpers_ = nullptr;
    // Whether the helpers filter and compress the pieces, and how many
    // pieces may stay in flight when a new one is offered.
    bool helped_ = false;
    size_t keep_ = 0;
    // The end of the piece last offered, for the next one's history.
    RowRun tail_;
    // Pieces offered or compressed and not yet written, oldest first, and
    // the buffers of pieces written, for the next ones.
    std::deque<std::shared_ptr<PieceJob>> inFlight_;
    std::vector<std::unique_ptr<uint8_t[]>> spareRows_;
    std::vector<PieceDeflater::Piece> sparePieces_;
    // Compressed pieces joined and waiting for the drain, which alone
    // writes to out_ while it runs, and the pieces it has written, for
    // reuse; under writeMutex_. The drain is started by the encoder and
    // ends when it finds nothing queued.
    std::mutex writeMutex_;
    std::condition_variable wrote_;
    std::deque<PieceDeflater::Piece> toWrite_;
    std::vector<PieceDeflater::Piece> writtenPieces_;
    bool draining_ = false;
    bool writeFailed_ = false;
    std::shared_ptr<Drain> drain_;
};
