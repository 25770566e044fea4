#include "app/writers/ImageSaver.h"

#include "app/writers/BitmapConvert.h"
#include "app/writers/BmpWriter.h"
#include "app/writers/ColorQuantizer.h"
#include "app/writers/JpegWriter.h"
#include "app/writers/PcxWriter.h"
#include "app/writers/PictWriter.h"
#include "app/writers/PngWriter.h"
#include "app/writers/PsdWriter.h"
#include "app/writers/TgaWriter.h"
#include "app/writers/TiffWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// What a format's writer takes: a palette image of some depth, 8-bit gray
// levels, or 24- or 32-bit colour.
enum class Input { Palette, Gray8, Bgr24, Bgr32 };

struct Row {
    ImageFamily family;
    int bits;
    Input input;
    PaletteChoice choice;
};

constexpr PaletteChoice adaptive = PaletteChoice::Adaptive;
constexpr PaletteChoice blackWhite = PaletteChoice::GrayRamp;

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
        owned = reduceColours(source, row.bits, row.choice);
        break;
    case Input::Gray8:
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
        if (source.bitCount() == 32)
            return &source;
        owned = convertToBgr(source, 32);
        // Only the 32-bit formats carry alpha.
        if (owned)
            owned->alpha = source.alpha;
        break;
    }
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
        return writeTga(image, format.bitsPerPixel, file);
    }
    return false;
}

// Permission bits for the new file: those of the file it replaces, else
// what the process's file-creation mask allows.
mode_t modeFor(const std::string &path)
{
    struct stat status {
    };
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        return status.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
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
    const std::filesystem::path target(path);
    if (!target.has_filename())
        return false;

    std::unique_ptr<Bitmap> converted;
    const Bitmap *image = prepare(bitmap, *row, converted);
    if (image == nullptr)
        return false;

    // A temporary file in the target's folder, so the rename stays on one
    // file system and replaces the target in one step.
    const std::filesystem::path folder = target.parent_path();
    // The name is cut short so that a target name near the length limit
    // still leaves room for the suffix.
    std::string leaf = ".";
    leaf += target.filename().string().substr(0, 200);
    leaf += ".XXXXXX";
    const std::string pattern = (folder / leaf).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const mode_t mode = modeFor(path);
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    const std::string temporary(name.data());
    std::FILE *file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    bool ok = writeFormat(*image, format, file);
    ok = std::fflush(file) == 0 && ok;
    ok = std::ferror(file) == 0 && ok;
    ok = ::fchmod(fd, mode) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}
