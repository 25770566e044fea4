#include "extract/ImageBands.h"

#include "filters/TaskHelpers.h"

#include <algorithm>
#include <cstring>

namespace
{
// The most of a large image's first data kept while its size is checked.
constexpr uint64_t mostKeptBytes = uint64_t(16) << 20;
} // namespace

std::unique_ptr<ImageBands> ImageBands::open(pdfImage &image, size_t bandBytes, TaskHelpers *helpers,
                                             GridCheck check)
{
    if (image.hasMask())
        return nullptr;
    size_t limit = 0;
    std::unique_ptr<ByteSource> source = image.openSamples(limit, helpers);
    if (source == nullptr)
        return nullptr;
    // The conversion goes by what the decoder says of the samples (JPEG
    // data describes its own).
    std::unique_ptr<BitmapRowConverter> converter = BitmapRowConverter::plan(image, source->info(), nullptr);
    if (converter == nullptr)
        return nullptr;
    // A large bitmap whose data fills only a small part of its grid is
    // refused by the whole conversion. Whether the data holds enough is read
    // ahead, unless the data gives its whole grid, or, up to mostKeptBytes,
    // counted as the bands read it. Read ahead with one job, or more of it
    // than mostKeptBytes (a grid that may be a lie), it comes from a second
    // decoding and is dropped, so that memory stays at a band; with helpers
    // it is kept and handed out first, so that the data's start is not
    // decoded twice before the helpers can share the rest.
    const bool wholeGrid = source->info().width > 0;
    uint64_t checkedAsRead = 0;
    if (converter->pixelBytes() > sparseBitmapBytes) {
        const uint64_t least = converter->sourceBytes() / sparseDataFactor;
        if (limit < least)
            return nullptr;
        if (!wholeGrid && check == GridCheck::asRead && least <= mostKeptBytes) {
            checkedAsRead = least;
        } else if (!wholeGrid && helpers != nullptr && helpers->capacity() > 0 && least <= mostKeptBytes) {
            std::optional<std::vector<unsigned char>> front = readAtLeast(*source, least);
            if (!front)
                return nullptr;
            source = std::make_unique<PrefixedSource>(std::move(*front), std::move(source));
        } else if (!wholeGrid) {
            size_t again = 0;
            std::unique_ptr<ByteSource> ahead = image.openSamples(again, helpers);
            if (ahead == nullptr || !holdsAtLeast(*ahead, least))
                return nullptr;
        }
    }
    const uint64_t readable = std::min<uint64_t>(limit, converter->sourceBytes());
    std::unique_ptr<ImageBands> bands(
        new ImageBands(std::move(converter), std::move(source), readable, bandBytes));
    bands->least_ = checkedAsRead;
    bands->convertBand(0);
    // Data that gives nothing at all may be data that cannot be decoded.
    if (!bands->pending_ || bands->source_->failed())
        return nullptr;
    return bands;
}

ImageBands::ImageBands(std::unique_ptr<BitmapRowConverter> converter, std::unique_ptr<ByteSource> source,
                       uint64_t readable, size_t bandBytes)
    : converter_(std::move(converter)), source_(std::move(source)), unread_(readable)
{
    const uint64_t rowBytes = std::max<uint64_t>(
        {converter_->sourceRowBytes(), Bitmap::strideFor(converter_->width(), converter_->bitCount()), 1});
    bandRows_ = static_cast<int32_t>(
        std::clamp<uint64_t>(bandBytes / rowBytes, 1, static_cast<uint64_t>(converter_->height())));
}

ImageBands::~ImageBands() = default;

int32_t ImageBands::readBand(int32_t top, size_t &got)
{
    const int32_t rows = std::min(bandRows_, converter_->height() - top);
    const auto want = static_cast<size_t>(
        std::min<uint64_t>(unread_, converter_->sourceRowBytes() * static_cast<uint64_t>(rows)));
    if (samples_.size() < want)
        samples_.resize(want);
    got = want > 0 ? source_->read(samples_.data(), want) : 0;
    unread_ -= got;
    consumed_ += got;
    if (got < want && !settled())
        refused_ = true;
    nextRow_ = top + rows;
    return rows;
}

void ImageBands::padBand(int32_t rows, size_t got)
{
    // Samples past the data's end read as 0, as the conversion reads them.
    const auto whole = static_cast<size_t>(converter_->sourceRowBytes() * static_cast<uint64_t>(rows));
    if (samples_.size() < whole)
        samples_.resize(whole);
    std::fill(samples_.begin() + static_cast<std::ptrdiff_t>(got),
              samples_.begin() + static_cast<std::ptrdiff_t>(whole), 0);
}

void ImageBands::convertBand(int32_t top)
{
    const int32_t rows = std::min(bandRows_, converter_->height() - top);
    if (band_ == nullptr || band_->height() != rows)
        band_ = converter_->makeRows(rows);
    else
        std::fill(band_->pixels.begin(), band_->pixels.end(), 0);
    const uint64_t rowBytes = converter_->sourceRowBytes();
    size_t got = 0;
    readBand(top, got);
    for (int32_t i = 0; i < rows && band_ != nullptr; ++i) {
        const uint64_t at = rowBytes * static_cast<uint64_t>(i);
        const uint64_t count = got > at ? std::min<uint64_t>(rowBytes, got - at) : 0;
        converter_->convertRow(count > 0 ? samples_.data() + at : nullptr, count, band_->row(i),
                               band_->stride());
    }
    pending_ = band_ != nullptr && !refused_;
    pendingRows_ = rows;
    pendingGot_ = got;
}

const Bitmap *ImageBands::next()
{
    if (!pending_) {
        if (nextRow_ >= converter_->height() || refused_)
            return nullptr;
        convertBand(nextRow_);
        if (!pending_)
            return nullptr;
    }
    pending_ = false;
    return band_.get();
}

std::span<const unsigned char> ImageBands::nextRgbRows(int32_t &rows)
{
    rows = 0;
    if (!rgbRows())
        return {};
    size_t got = 0;
    if (pending_) {
        pending_ = false;
        rows = pendingRows_;
        got = pendingGot_;
    } else if (nextRow_ < converter_->height() && !refused_) {
        rows = readBand(nextRow_, got);
        if (refused_)
            rows = 0;
    }
    if (rows > 0)
        padBand(rows, got);
    return {samples_.data(), static_cast<size_t>(converter_->sourceRowBytes() * static_cast<uint64_t>(rows))};
}
