#include "filters/PredictorStream.h"

#include <algorithm>
#include <cstring>

namespace
{

// Stored rows are read about this many bytes at a time.
constexpr size_t blockBytes = size_t(64) << 10;

} // namespace

PredictorStream::PredictorStream(const Predictor &predictor, std::unique_ptr<ByteSource> input, size_t limit)
    : predictor_(predictor), input_(std::move(input)), limit_(limit), tag_(predictor_.tagsRows() ? 1 : 0),
      storedRow_(predictor_.rowBytes() + tag_), blockRows_(std::max<size_t>(blockBytes / storedRow_, 1))
{
    if (tag_ != 0)
        previous_.resize(predictor_.rowBytes());
}

bool PredictorStream::nextRow()
{
    if (ended_ || undone_ >= limit_) {
        ended_ = true;
        return false;
    }
    if (blockAt_ == blockLength_) {
        // The row above must outlive the block it is in.
        if (above_ != nullptr && above_ != previous_.data()) {
            std::memcpy(previous_.data(), above_, aboveLength_);
            above_ = previous_.data();
        }
        // No more rows than the limit needs, so that the filter reads no
        // further than one row at a time would.
        const size_t rowBytes = predictor_.rowBytes();
        const size_t left = limit_ - undone_;
        const size_t needed = rowBytes == 0 ? 1 : left / rowBytes + (left % rowBytes != 0 ? 1 : 0);
        const size_t rows = std::min(blockRows_, needed);
        if (block_.size() < rows * storedRow_)
            block_.resize(rows * storedRow_);
        blockLength_ = input_->read(block_.data(), rows * storedRow_);
        blockAt_ = 0;
    }
    unsigned char *stored = block_.data() + blockAt_;
    const size_t got = std::min(storedRow_, blockLength_ - blockAt_);
    blockAt_ += got;
    if (got <= tag_) {
        ended_ = true;
        return false;
    }
    const size_t count = std::min(got - tag_, limit_ - undone_);
    unsigned char *row = stored + tag_;
    predictor_.undoRow(row, count, tag_ != 0 ? stored[0] : 0, above_);
    // TIFF rows are undone within themselves.
    above_ = tag_ != 0 ? row : nullptr;
    aboveLength_ = count;
    undone_ += count;
    rowBytes_ = row;
    rowLength_ = count;
    rowRead_ = 0;
    // A row cut short ends the data.
    if (got < storedRow_)
        ended_ = true;
    return true;
}

size_t PredictorStream::read(unsigned char *out, size_t count)
{
    size_t done = 0;
    while (done < count) {
        if (rowRead_ == rowLength_ && !nextRow())
            break;
        const size_t n = std::min(count - done, rowLength_ - rowRead_);
        std::memcpy(out + done, rowBytes_ + rowRead_, n);
        rowRead_ += n;
        done += n;
    }
    return done;
}
