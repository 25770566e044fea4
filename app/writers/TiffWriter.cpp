#include "app/writers/TiffWriter.h"

#include "app/writers/BitmapConvert.h"

#include <cstdint>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include <tiffio.h>

namespace
{

tsize_t readProc(thandle_t handle, tdata_t data, tsize_t size)
{
    return static_cast<tsize_t>(
        std::fread(data, 1, static_cast<size_t>(size), static_cast<std::FILE *>(handle)));
}

tsize_t writeProc(thandle_t handle, tdata_t data, tsize_t size)
{
    return static_cast<tsize_t>(
        std::fwrite(data, 1, static_cast<size_t>(size), static_cast<std::FILE *>(handle)));
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<std::FILE *>(handle);
    if (fseeko(file, static_cast<off_t>(offset), whence) != 0)
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(ftello(file));
}

int closeProc(thandle_t handle)
{
    return std::fflush(static_cast<std::FILE *>(handle)) == 0 ? 0 : -1;
}

toff_t sizeProc(thandle_t handle)
{
    auto *file = static_cast<std::FILE *>(handle);
    std::fflush(file);
    struct stat status {
    };
    if (fstat(fileno(file), &status) != 0)
        return 0;
    return static_cast<toff_t>(status.st_size);
}

int mapProc(thandle_t, tdata_t *, toff_t *)
{
    return 0;
}
void unmapProc(thandle_t, tdata_t, toff_t) {}

int quietHandler(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

struct TiffCloser {
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};

} // namespace

bool writeTiff(const Bitmap &image, std::FILE *file)
{
    const int bits = image.bitCount();
    const int32_t width = image.width();
    const int32_t height = image.height();
    bool gray = false;
    if (bits == 1 || bits == 4 || bits == 8) {
        if (image.colours.empty() || image.colours.size() > (1u << bits))
            return false;
        gray = isGrayRamp(image.colours, bits) || (bits == 8 && isGrayPalette(image.colours));
    } else if (bits != 24 && bits != 32) {
        return false;
    }

    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("image", "w", static_cast<thandle_t>(file),
                                                            readProc, writeProc, seekProc, closeProc,
                                                            sizeProc, mapProc, unmapProc, options));
    TIFFOpenOptionsFree(options);
    if (!tif)
        return false;
    TIFF *t = tif.get();

    const int samples = bits == 24 ? 3 : (bits == 32 ? 4 : 1);
    const int sampleBits = bits <= 8 ? bits : 8;
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) &&
              TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(sampleBits)) &&
              TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(samples)) &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Differencing helps continuous tone; it would only scatter palette indices.
    const bool continuous = bits >= 24 || (bits == 8 && gray);
    if (ok && continuous)
        ok = TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);

    std::vector<uint8_t> levels(256, 0);
    bool mapLevels = false;
    if (ok && bits <= 8 && gray) {
        ok = TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        // A ramp's indices are its samples; other 8-bit grays are looked up.
        mapLevels = !isGrayRamp(image.colours, bits);
        for (size_t i = 0; i < image.colours.size(); ++i)
            levels[i] = image.colours[i].red;
    } else if (ok && bits <= 8) {
        const size_t entries = size_t(1) << bits;
        std::vector<uint16_t> red(entries, 0), green(entries, 0), blue(entries, 0);
        for (size_t i = 0; i < image.colours.size(); ++i) {
            red[i] = static_cast<uint16_t>(image.colours[i].red * 257);
            green[i] = static_cast<uint16_t>(image.colours[i].green * 257);
            blue[i] = static_cast<uint16_t>(image.colours[i].blue * 257);
        }
        ok = TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE) &&
             TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    } else if (ok) {
        ok = TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        if (ok && bits == 32) {
            const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
            ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
    }
    const int32_t xppm = image.header.xPelsPerMeter;
    const int32_t yppm = image.header.yPelsPerMeter;
    if (ok && xppm > 0 && yppm > 0) {
        ok = TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER) &&
             TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(xppm) / 100.0f) &&
             TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(yppm) / 100.0f);
    }
    if (ok)
        ok = TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    if (!ok)
        return false;

    std::vector<uint8_t> row(static_cast<size_t>(packedRowBytes(width, bits)) + 1);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *in = image.row(y);
        if (bits <= 8) {
            copyPackedRow(image, y, row.data());
            if (mapLevels) {
                for (int32_t x = 0; x < width; ++x)
                    row[x] = levels[row[x]];
            }
        } else {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t *p = in + static_cast<size_t>(x) * static_cast<size_t>(bits / 8);
                uint8_t *q = &row[static_cast<size_t>(x) * static_cast<size_t>(samples)];
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
                if (samples == 4)
                    q[3] = 255;
            }
        }
        if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0)
            return false;
    }
    if (!TIFFWriteDirectory(t))
        return false;
    return TIFFFlush(t) == 1;
}
