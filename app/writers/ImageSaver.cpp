/*
 * Looks up the family and depth in one table, brings the bitmap into the form named there and
 * passes it to the family's writer. The conversion comes before the file is opened, so a failed
 * one touches nothing on disk. The writer's result then decides whether the new file is committed.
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

// What a format's writer takes: a palette image of some depth, 8-bit gray
// levels, or 24- or 32-bit colour.
enum class Input { Palette, Gray8, Bgr24, Bgr32 };

// One writable pair of family and depth. choice is read only when input is Palette; in the other
// rows it is a filler.
struct Row {
    ImageFamily family;
    int bits;
    Input input;
    PaletteChoice choice;
};

constexpr PaletteChoice adaptive = PaletteChoice::Adaptive;
constexpr PaletteChoice blackWhite = PaletteChoice::GrayRamp;

// The only list of what can be saved: isSupportedDepth() and saveImage() both search it, so a new
// row needs a writer that takes its input form. TGA 16 is prepared as 24-bit colour and packed
// down by its writer.
constexpr Row formats[] = {
    {ImageFamily::JPEG, 8, Input::Gray8, adaptive},    {ImageFamily::JPEG, 24, Input::Bgr24, adaptive},
    {ImageFamily::BMP, 1, Input::Palette, adaptive},   {ImageFamily::BMP, 4, Input::Palette, adaptive},
    {ImageFamily::BMP, 8, Input::Palette, adaptive},   {ImageFamily::BMP, 24, Input::Bgr24, adaptive},
    {ImageFamily::BMP, 32, Input::Bgr32, adaptive},    {ImageFamily::TIFF, 1, Input::Palette, adaptive},
    {ImageFamily::TIFF, 4, Input::Palette, adaptive},  {ImageFamily::TIFF, 8, Input::Palette, adaptive},
    {ImageFamily::TIFF, 24, Input::Bgr24, adaptive},   {ImageFamily::TIFF, 32, Input::Bgr32, adaptive},
    {ImageFamily::PNG, 1, Input::Palette, adaptive},   {ImageFamily::PNG, 4, Input::Palette, adaptive},
    {ImageFamily::PNG, 8, Input::Palette, adaptive},   {ImageFamily::PNG, 24, Input::Bgr24, adaptive},
    {ImageFamily::PNG, 32, Input::Bgr32, adaptive},    {ImageFamily::PCT, 1, Input::Palette, adaptive},
    {ImageFamily::PCT, 4, Input::Palette, adaptive},   {ImageFamily::PCT, 8, Input::Palette, adaptive},
    {ImageFamily::PCT, 24, Input::Bgr24, adaptive},    {ImageFamily::PSD, 1, Input::Palette, blackWhite},
    {ImageFamily::PSD, 8, Input::Palette, adaptive},   {ImageFamily::PSD, 24, Input::Bgr24, adaptive},
    {ImageFamily::PCX, 1, Input::Palette, blackWhite}, {ImageFamily::PCX, 4, Input::Palette, adaptive},
    {ImageFamily::PCX, 8, Input::Palette, adaptive},   {ImageFamily::PCX, 24, Input::Bgr24, adaptive},
    {ImageFamily::TGA, 8, Input::Palette, adaptive},   {ImageFamily::TGA, 16, Input::Bgr24, adaptive},
    {ImageFamily::TGA, 24, Input::Bgr24, adaptive},    {ImageFamily::TGA, 32, Input::Bgr32, adaptive},
};

// The pointer leads into the constant table, so it stays valid; null means the pair cannot be
// written.
const Row *findRow(ImageFamily family, int bits)
{
    for (const Row &row : formats) {
        if (row.family == family && row.bits == bits)
            return &row;
    }
    return nullptr;
}

// The bitmap in the form the writer takes: the source itself when it
// already is, else a converted copy held in owned.
const Bitmap *prepare(const Bitmap &source, const Row &row, std::unique_ptr<Bitmap> &owned)
{
    switch (row.input) {
    case Input::Palette:
        // Makes a new bitmap even when the source already has the right depth; null on failure.
        owned = reduceColours(source, row.bits, row.choice);
        break;
    case Input::Gray8:
        // Eight bits alone are not enough: the writer takes the bytes as gray levels, so the table
        // must map each index to the same gray.
        if (source.bitCount() == 8 && isGrayRamp(source.colours, 8))
            return &source;
        owned = convertToGray8(source);
        break;
    case Input::Bgr24:
        if (source.bitCount() == 24)
            return &source;
        owned = convertToBgr(source, 24);
        break;
    case Input::Bgr32:
        // Colours premultiplied with a soft mask's matte are made straight
        // again for the formats that carry the alpha beside them.
        if (source.bitCount() == 32 && (source.matte.empty() || source.alpha.empty()))
            return &source;
        // A 32-bit source gets here only with both a matte and alpha. It is copied because
        // straightenColours() changes the pixels in place and the source must stay as it is.
        owned = source.bitCount() == 32 ? std::make_unique<Bitmap>(source) : convertToBgr(source, 32);
        // Only the 32-bit formats carry alpha.
        if (owned) {
            // Both are set before straightenColours(), which is given nothing but this bitmap to
            // work from.
            owned->alpha = source.alpha;
            owned->matte = source.matte;
            straightenColours(*owned);
        }
        break;
    }
    // Null after a failed conversion, which saveImage() turns into false. The early returns above
    // need no copy of the profile, since the source carries its own.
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
        // TGA alone needs the depth passed on: for 16 and 24 the prepared image is 24-bit either
        // way.
        return writeTga(image, format.bitsPerPixel, file);
    }
    return false;
}

} // namespace

bool isSupportedDepth(ImageFamily family, int bitsPerPixel)
{
    return findRow(family, bitsPerPixel) != nullptr;
}

bool saveImage(const Bitmap &bitmap, const std::string &path, const ImageFileFormat &format)
{
    const Row *row = findRow(format.family, format.bitsPerPixel);
    if (row == nullptr || !isReadableBitmap(bitmap))
        return false;

    // Declared here because image may point into it and must stay valid until the writer is done.
    // For an 8-bit palette bitmap saved as 24-bit JPEG it holds the convertToBgr() result; for a
    // 24-bit source it stays null and image is the bitmap itself.
    std::unique_ptr<Bitmap> converted;
    const Bitmap *image = prepare(bitmap, *row, converted);
    if (image == nullptr)
        return false;

    ReplacingFile file;
    if (!file.open(path))
        return false;
    return file.commit(writeFormat(*image, format, file.file()));
}
