#include "filters/StreamDecoding.h"

#include "filters/FlateStream.h"
#include "filters/JpegDecoder.h"
#include "filters/Predictor.h"
#include "filters/PredictorStream.h"
#include "pdf/CheckedMath.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// Predicted rows are undone in buffers of their own; wider rows than this
// (the widest real ones are a few megabytes) are left to the whole decoding,
// which undoes them in place.
constexpr size_t maxPredictedRow = size_t(16) << 20;

} // namespace

std::unique_ptr<ByteSource> openDecodingStream(const char *filterName, const PDFXDictionary *params,
                                               std::unique_ptr<ByteSource> input, size_t outputLimit,
                                               TaskHelpers *helpers)
{
    if (filterName == nullptr || input == nullptr)
        return nullptr;
    if (std::strcmp(filterName, "/DCTDecode") == 0) {
        // The compressed data is read whole; its samples are decoded as read.
        constexpr size_t piece = size_t(64) << 10;
        std::vector<unsigned char> data;
        for (size_t got = piece; got == piece;) {
            const size_t at = data.size();
            data.resize(at + piece);
            got = input->read(data.data() + at, piece);
            data.resize(at + got);
        }
        if (input->failed())
            return nullptr;
        return std::make_unique<JpegRows>(std::move(data), colorTransformOf(params));
    }
    if (std::strcmp(filterName, "/FlateDecode") != 0)
        return nullptr;
    Predictor predictor;
    if (!predictor.read(params) || (predictor.active() && predictor.rowBytes() > maxPredictedRow))
        return nullptr;
    if (!predictor.active())
        return std::make_unique<FlateStream>(std::move(input), outputLimit, helpers);
    // Predicted rows are stored with their tag byte: the rows that give
    // outputLimit bytes take that many more.
    const size_t tag = predictor.tagsRows() ? 1 : 0;
    const size_t rowBytes = std::max<size_t>(predictor.rowBytes(), 1);
    const size_t rows = outputLimit / rowBytes + (outputLimit % rowBytes != 0 ? 1 : 0);
    const size_t storedLimit = checkedProduct<size_t>(rows, rowBytes + tag).value_or(0);
    auto flate = std::make_unique<FlateStream>(std::move(input), storedLimit, helpers);
    return std::make_unique<PredictorStream>(predictor, std::move(flate), outputLimit);
}
