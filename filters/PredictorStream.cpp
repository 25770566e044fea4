#include "filters/PredictorStream.h"

#include <algorithm>
#include <cstring>

PredictorStream::PredictorStream(const Predictor &predictor, std::unique_ptr<ByteSource> input, size_t limit)
    : predictor_(predictor), input_(std::move(input)), limit_(limit)
{
    const size_t tag = predictor_.tagsRows() ? 1 : 0;
    stored_.resize(predictor_.rowBytes() + tag);
    if (tag != 0)
        previous_.resize(predictor_.rowBytes());
}

bool PredictorStream::nextRow()
{
    if (ended_ || undone_ >= limit_) {
        ended_ = true;
        return false;
    }
    const size_t got = input_->read(stored_.data(), stored_.size());
    const size_t tag = predictor_.tagsRows() ? 1 : 0;
    if (got <= tag) {
        ended_ = true;
        return false;
    }
    const size_t count = std::min(got - tag, limit_ - undone_);
    unsigned char *row = stored_.data() + tag;
    predictor_.undoRow(row, count, tag != 0 ? stored_[0] : 0, first_ ? nullptr : previous_.data());
    if (tag != 0)
        std::memcpy(previous_.data(), row, count);
    first_ = false;
    undone_ += count;
    rowBytes_ = row;
    rowLength_ = count;
    rowRead_ = 0;
    // A row cut short ends the data.
    if (got < stored_.size())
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
