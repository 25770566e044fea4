// ImageBands: an image converted band by band, top band first. Its samples
// are decoded as they are read from the document and turned into bitmap
// rows as they come, so that neither the samples nor the bitmap are ever
// whole in memory; the rows are those imageToBitmap makes of the image.
#pragma once

#include "extract/ImageToBitmap.h"
#include "extract/pdfImage.h"
#include "filters/Bitmap.h"
#include "filters/ByteSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class ImageBands
{
  public:
    // Bytes of samples a band holds, about.
    static constexpr size_t defaultBandBytes = size_t(64) << 10;

    // When a large grid's data is checked to hold a sixteenth of the grid,
    // which the whole conversion asks of it: before open() returns, or as
    // the bands read it (see settled() and refused()).
    enum class GridCheck { beforeRows, asRead };

    // Opens image and converts its first band. Null when it cannot go band
    // by band: it has a mask, its data decodes whole only, or imageToBitmap
    // would refuse it or find no data. The caller then converts it whole,
    // which gives that answer. helpers: idle threads that may inflate large
    // Flate data ahead of the conversion. check: asRead lets the first rows
    // come before the data is known to hold enough, so that they need not
    // wait for a sixteenth of the data to be decoded.
    static std::unique_ptr<ImageBands> open(pdfImage &image, size_t bandBytes = defaultBandBytes,
                                            TaskHelpers *helpers = nullptr,
                                            GridCheck check = GridCheck::beforeRows);
    ~ImageBands();
    ImageBands(const ImageBands &) = delete;
    ImageBands &operator=(const ImageBands &) = delete;

    // The bitmap's size and depth, and its profile.
    int32_t width() const { return converter_->width(); }
    int32_t height() const { return converter_->height(); }
    int bitCount() const { return converter_->bitCount(); }
    std::vector<uint8_t> iccProfile() const { return converter_->iccProfile(); }

    // The next band of rows, top row first, lent until the next call; null
    // after the last one.
    const Bitmap *next();
    // Whether the bitmap's rows are the image's 8-bit RGB samples with red
    // and blue swapped (see BitmapRowConverter::rowsAreRgbSamples), so that
    // the bands may be read as samples instead.
    bool rgbRows() const { return converter_->rowsAreRgbSamples(); }
    // For an image of rgbRows(): the next band as its rows of samples, in
    // place of next(), each width() * 3 bytes, those past the data's end
    // zero; rows gets their number. Lent until the next call; empty after
    // the last band.
    std::span<const unsigned char> nextRgbRows(int32_t &rows);
    // Reading the document failed after the first band, so the rows from
    // there on are not the image's.
    bool failed() const { return source_->failed(); }
    // The data is known to hold enough of its grid for the image to
    // convert: at once, unless it was opened to be checked as it is read.
    bool settled() const { return consumed_ >= least_; }
    // The data ended before it held enough: the image does not convert, as
    // the whole conversion would not convert it, next() gives no more, and
    // the rows given are not to be kept.
    bool refused() const { return refused_; }

  private:
    ImageBands(std::unique_ptr<BitmapRowConverter> converter, std::unique_ptr<ByteSource> source,
               uint64_t readable, size_t bandBytes);
    // Reads the samples of the band starting at row top into samples_, and
    // gives the number of its rows and of the bytes read.
    int32_t readBand(int32_t top, size_t &got);
    // Makes samples_ hold rows whole rows, zero past the got bytes read.
    void padBand(int32_t rows, size_t got);
    // Reads and converts the band starting at row top.
    void convertBand(int32_t top);

    std::unique_ptr<BitmapRowConverter> converter_;
    std::unique_ptr<ByteSource> source_;
    uint64_t unread_; // bytes of samples still to read
    // Bytes of samples read, and how many the data must hold (asRead).
    uint64_t consumed_ = 0;
    uint64_t least_ = 0;
    bool refused_ = false;
    int32_t bandRows_; // rows of a full band
    int32_t nextRow_ = 0;
    bool pending_ = false; // band_ (and samples_) hold a band not yet handed out
    int32_t pendingRows_ = 0;
    size_t pendingGot_ = 0;
    std::vector<unsigned char> samples_;
    std::unique_ptr<Bitmap> band_;
};
