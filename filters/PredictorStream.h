// PredictorStream: a predictor undone row by row as the decoded bytes are
// read, over the output of the Flate or LZW filter. It gives the bytes
// Predictor::undo gives for the same output limit. Stored rows are read
// from the filter a block of rows at a time (about 64 KiB, never past the
// rows the limit needs), so that the filter is not called once a row.
#pragma once

#include "filters/ByteSource.h"
#include "filters/Predictor.h"

#include <memory>
#include <vector>

class PredictorStream : public ByteSource
{
  public:
    // predictor: read and active; limit: the most bytes that will be read
    // (undo's outputLimit).
    PredictorStream(const Predictor &predictor, std::unique_ptr<ByteSource> input, size_t limit);

    size_t read(unsigned char *out, size_t count) override;
    bool failed() const override { return input_->failed(); }

  private:
    // Reads and undoes the next row; false at the end.
    bool nextRow();

    Predictor predictor_;
    std::unique_ptr<ByteSource> input_;
    size_t limit_;
    size_t tag_;        // 1 when every stored row starts with its PNG filter type
    size_t storedRow_;  // bytes of a stored row, its tag included
    size_t blockRows_;  // stored rows read at once, at most
    size_t undone_ = 0; // bytes of rows undone so far
    bool ended_ = false;
    // Stored rows as read, each undone in place in its turn; blockLength_
    // bytes were read, blockAt_ taken.
    std::vector<unsigned char> block_;
    size_t blockLength_ = 0;
    size_t blockAt_ = 0;
    // The undone row above the next one (in block_, or its copy in previous_
    // once block_ is read again); null before the first row.
    const unsigned char *above_ = nullptr;
    size_t aboveLength_ = 0;
    std::vector<unsigned char> previous_;
    const unsigned char *rowBytes_ = nullptr; // the undone bytes of the current row
    size_t rowLength_ = 0;
    size_t rowRead_ = 0;
};
