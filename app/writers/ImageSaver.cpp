/*
 * Brings a bitmap into the pixel form a format's writer takes and writes it through a
 * ReplacingFile. saveImage looks up the row for the family and depth, prepare converts the source
 * or passes it through, and writeFormat hands the result to the family's writer. Conversion ends
 * before the file is opened, so an unsupported depth or a failed conversion never reaches the
 * target path.
 */
#include "app/writers/ImageSaver.h"

#include "app/writers/BitmapConvert.h"
#include "app/writers/BmpWriter.h"
#include "app/writers/ColorQuantizer.h"
#include "app/writers/JpegWriter.h"
#include "app/writers/PcxWriter.h"
#include "app/writers/PictWriter.h"
#include "app/writers/PngWriter.h"
#include "app/writers/PsdWriter.h"
#include "app/writers/ReplacingFile.h"
#include "app/writers/TgaWriter.h"
#include "app/writers/TiffWriter.h"
#include "extract/ImageToBitmap.h"

#include <cstdio>
#include <memory>

namespace
{

// The bitmap in the form the writer takes: the source itself when it
// already is, else a converted copy held in owned.
const Bitmap *prepare(const Bitmap &source, const OutputFormat &row, std::unique_ptr<Bitmap> &owned)
{
    switch (row.input) {
    case WriterInput::Palette:
        owned = reduceColours(source, row.bitsPerPixel, row.palette);
        break;
    case WriterInput::Gray8:
        // An 8-bit image passes as it is only when its table is the gray ramp, for then each pixel
        // value is its own level. With any other table the values are indices and have to be
        // looked up first.
        if (source.bitCount() == 8 && isGrayRamp(source.colours, 8))
            return &source;
        owned = convertToGray8(source);
        break;
    case WriterInput::Bgr24:
        if (source.bitCount() == 24)
            return &source;
        owned = convertToBgr(source, 24);
        break;
    case WriterInput::Bgr32:
        // Colours premultiplied with a soft mask's matte are made straight
        // again for the formats that carry the alpha beside them.
        if (source.bitCount() == 32 && (source.matte.empty() || source.alpha.empty()))
            return &source;
        // A 32-bit source gets here only with both a matte and an alpha. It is copied because
        // straightenColours changes the pixels in place and the source is const.
        owned = source.bitCount() == 32 ? std::make_unique<Bitmap>(source) : convertToBgr(source, 32);
        // Only the 32-bit formats carry alpha.
        if (owned) {
            owned->alpha = source.alpha;
            owned->matte = source.matte;
            straightenColours(*owned);
        }
        break;
    }
    // A failed conversion leaves owned null, and that null is what tells saveImage to stop.
    if (owned)
        owned->iccProfile = source.iccProfile;
    return owned.get();
}

bool writeFormat(const Bitmap &image, const ImageFileFormat &format, std::FILE *file)
{
    switch (format.family) {
    case ImageFamily::BMP:
        return writeBmp(image, file);
    case ImageFamily::JPEG:
        return writeJpeg(image, format.quality, file);
    case ImageFamily::TIFF:
        return writeTiff(image, file);
    case ImageFamily::PNG:
        return writePng(image, file);
    case ImageFamily::PCT:
        return writePict(image, file);
    case ImageFamily::PSD:
        return writePsd(image, file);
    case ImageFamily::PCX:
        return writePcx(image, file);
    case ImageFamily::TGA:
        // The depth goes along because TGA has a 16-bit form, while prepare expands colour to 24
        // or 32 bits only.
        return writeTga(image, format.bitsPerPixel, file);
    }
    return false;
}

} // namespace

bool isSupportedDepth(ImageFamily family, int bitsPerPixel)
{
    return findWriterFormat(family, bitsPerPixel) != nullptr;
}

bool saveImage(const Bitmap &bitmap, const std::string &path, const ImageFileFormat &format,
               FileFinisher *finisher)
{
    const OutputFormat *row = findWriterFormat(format.family, format.bitsPerPixel);
    if (row == nullptr || !isReadableBitmap(bitmap))
        return false;

    // Declared out here because image may point into it until writeFormat returns.
    std::unique_ptr<Bitmap> converted;
    const Bitmap *image = prepare(bitmap, *row, converted);
    if (image == nullptr)
        return false;

    ReplacingFile file;
    if (!file.open(path, finisher))
        return false;
    return file.commit(writeFormat(*image, format, file.file()));
}
