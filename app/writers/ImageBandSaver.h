// ImageBandSaver: writes an image file from bands of rows, top band first,
// for the formats whose conversion needs no more than a row at a time, so
// peak memory does not grow with the image. The file holds the pixels
// saveImage would write for the whole image, in the same bytes except for
// PNG images of more than 1 MiB of rows, whose rows are compressed as they
// come rather than whole, and JPEG images of more than 16 MiB of
// coefficients, which take the standard Huffman tables.
#pragma once

#include "app/writers/ImageSaver.h"
#include "app/writers/ReplacingFile.h"
#include "app/writers/RowBandWriter.h"
#include "filters/Bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TaskHelpers;

class ImageBandSaver
{
  public:
    // With a finisher, finish hands the written file to it (see ReplacingFile).
    // With helpers, idle threads compress the pieces of a large PNG image.
    explicit ImageBandSaver(FileFinisher *finisher = nullptr, TaskHelpers *helpers = nullptr);
    // An unfinished file is removed; the target is left as it was.
    ~ImageBandSaver();
    ImageBandSaver(const ImageBandSaver &) = delete;
    ImageBandSaver &operator=(const ImageBandSaver &) = delete;

    // PNG 24 and 32, TIFF 24 and 32, JPEG 8 and 24. Palette depths need the
    // whole image to choose their colours and go through saveImage.
    static bool supports(const ImageFileFormat &format);

    // Starts path for an image of width x height. alpha: the bands carry
    // alpha (written by the 32-bit formats). iccProfile is embedded where it
    // fits. False when the format is not supported or the file cannot be made.
    bool begin(const std::string &path, const ImageFileFormat &format, int32_t width, int32_t height,
               int32_t xPelsPerMeter = 0, int32_t yPelsPerMeter = 0, bool alpha = false,
               const std::vector<uint8_t> &iccProfile = {});
    // The next band.height() rows, in any depth saveImage takes (its alpha,
    // when begin was told of alpha, one byte a pixel like a bitmap's).
    bool writeRows(const Bitmap &band);
    // Whether writeRgbRows() takes the rows: for 24-bit PNG files.
    bool takesRgbRows() const { return writer_ != nullptr && !failed_ && writer_->takesRgbRows(); }
    // The next count rows as 8-bit RGB samples, width * 3 bytes each, one
    // after another: the rows of a 24-bit bitmap with red and blue swapped.
    bool writeRgbRows(const uint8_t *rows, int32_t count);
    // Completes the file and renames it into place.
    bool finish();

  private:
    ImageFileFormat format_;
    FileFinisher *finisher_ = nullptr;
    TaskHelpers *helpers_ = nullptr;
    ReplacingFile file_;
    std::unique_ptr<RowBandWriter> writer_;
    int32_t width_ = 0;
    bool alpha_ = false;
    bool failed_ = false;
};
