#include "app/writers/ImageBandSaver.h"

#include "app/writers/BitmapConvert.h"
#include "app/writers/JpegWriter.h"
#include "app/writers/PngWriter.h"
#include "app/writers/TiffWriter.h"

namespace
{

// PNG rows are compressed in pieces of this many filtered bytes, each by
// libdeflate or zlib's run-length coder as the piece favours, joined into one
// stream, so that the encoder holds one piece and its compressed form at a
// time whatever the image's size.
constexpr uint64_t bandedPngPiece = uint64_t(256) << 10;

// JPEG files have their Huffman tables optimised, for which libjpeg holds
// every coefficient of the image (6 bytes a pixel at the quality of the
// batch run), up to this many bytes of them; larger images take the
// standard tables, about 12 per cent larger files in half the time, and
// never hold more than a few rows.
constexpr uint64_t bandedJpegOptimizeLimit = uint64_t(16) << 20;

PngCompression bandedPng()
{
    PngCompression compression;
    compression.wholeImageLimit = bandedPngPiece;
    compression.pieceBytes = bandedPngPiece;
    return compression;
}

} // namespace

ImageBandSaver::ImageBandSaver(FileFinisher *finisher, TaskHelpers *helpers)
    : finisher_(finisher), helpers_(helpers)
{
}
ImageBandSaver::~ImageBandSaver() = default;

bool ImageBandSaver::supports(const ImageFileFormat &format)
{
    switch (format.family) {
    case ImageFamily::PNG:
    case ImageFamily::TIFF:
        return format.bitsPerPixel == 24 || format.bitsPerPixel == 32;
    case ImageFamily::JPEG:
        return format.bitsPerPixel == 8 || format.bitsPerPixel == 24;
    default:
        return false;
    }
}

bool ImageBandSaver::begin(const std::string &path, const ImageFileFormat &format, int32_t width,
                           int32_t height, int32_t xPelsPerMeter, int32_t yPelsPerMeter, bool alpha,
                           const std::vector<uint8_t> &iccProfile)
{
    if (writer_ || !supports(format) || width <= 0 || height <= 0 || !file_.open(path, finisher_)) {
        failed_ = true;
        return false;
    }
    format_ = format;
    width_ = width;
    alpha_ = alpha && format.bitsPerPixel == 32;
    BandLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = format.bitsPerPixel;
    if (format.bitsPerPixel == 8)
        layout.colours = grayRamp(8);
    layout.xPelsPerMeter = xPelsPerMeter;
    layout.yPelsPerMeter = yPelsPerMeter;
    layout.alpha = alpha_;
    layout.iccProfile = iccProfile;
    switch (format.family) {
    case ImageFamily::PNG:
        writer_ = std::make_unique<PngBandWriter>(file_.file(), bandedPng(), helpers_);
        break;
    case ImageFamily::TIFF:
        writer_ = std::make_unique<TiffBandWriter>(file_.file());
        break;
    default:
        writer_ = std::make_unique<JpegBandWriter>(file_.file(), format.quality, bandedJpegOptimizeLimit);
        break;
    }
    if (!writer_->begin(layout))
        failed_ = true;
    return !failed_;
}

bool ImageBandSaver::writeRows(const Bitmap &band)
{
    if (!writer_ || failed_ || band.width() != width_ || !isReadableBitmap(band)) {
        failed_ = true;
        return false;
    }
    // The band converted as saveImage converts a whole image.
    const int bits = format_.bitsPerPixel;
    std::unique_ptr<Bitmap> converted;
    const Bitmap *rows = &band;
    // An 8-bit band passes unchanged only if its table is the gray ramp, where index equals gray
    // level; with another table the indices would be written as wrong grays.
    if (bits == 8 ? !(band.bitCount() == 8 && isGrayRamp(band.colours, 8)) : band.bitCount() != bits) {
        converted = bits == 8 ? convertToGray8(band) : convertToBgr(band, bits);
        if (!converted) {
            failed_ = true;
            return false;
        }
        if (alpha_)
            converted->alpha = band.alpha;
        rows = converted.get();
    }
    if (!writer_->writeRows(*rows))
        failed_ = true;
    return !failed_;
}

bool ImageBandSaver::writeRgbRows(const uint8_t *rows, int32_t count)
{
    if (!takesRgbRows() || !writer_->writeRgbRows(rows, count))
        failed_ = true;
    return !failed_;
}

bool ImageBandSaver::finish()
{
    if (!writer_)
        return false;
    // A failed run skips the writer's finish but still reaches commit(), with false. The writer
    // goes first because it works on the stream file_ owns.
    const bool ok = !failed_ && writer_->finish();
    writer_.reset();
    return file_.commit(ok);
}
