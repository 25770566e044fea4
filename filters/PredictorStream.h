// PredictorStream: a predictor undone row by row as the decoded bytes are
// read, over the output of the Flate or LZW filter. It gives the bytes
// Predictor::undo gives for the same output limit.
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
    size_t undone_ = 0; // bytes of rows undone so far
    bool ended_ = false;
    bool first_ = true;
    // The stored row (with its tag byte first for PNG rows) and the undone row above.
    std::vector<unsigned char> stored_;
    std::vector<unsigned char> previous_;
    const unsigned char *rowBytes_ = nullptr; // the undone bytes of the current row
    size_t rowLength_ = 0;
    size_t rowRead_ = 0;
};
