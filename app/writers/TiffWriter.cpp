/*
 * Feeds rows to libtiff one scanline at a time. begin checks the layout, sets every tag and
 * prepares the lookup table and row buffer; writeRows converts each row into that buffer and
 * writes it; finish writes the directory once all rows are there. The calls must come in that
 * order, and a writer serves one file only. An error in begin or writeRows sets failed_, after
 * which every later call returns false.
 */
#include "app/writers/TiffWriter.h"

#include "app/writers/BitmapConvert.h"
#include "app/writers/IccProfile.h"

#include <cstdint>

bool TiffBandWriter::begin(const BandLayout &layout)
{
    if (begun_)
        return false;
    begun_ = true;
    failed_ = true; // until the header is set
    layout_ = layout;
    const int bits = layout.bitCount;
    const int32_t width = layout.width;
    const int32_t height = layout.height;
    if (width <= 0 || height <= 0)
        return false;
    bool gray = false;
    if (bits == 1 || bits == 4 || bits == 8) {
        // The table may be shorter than the depth allows but not longer: at 4 bits, 1 to 16
        // colours.
        if (layout.colours.empty() || layout.colours.size() > (1u << bits) || layout.alpha)
            return false;
        // At 1 and 4 bits the indices are written as samples, so only the even ramp can pass as
        // gray. At 8 bits a sample can hold any level, so other gray tables are translated through
        // levels_.
        gray = isGrayRamp(layout.colours, bits) || (bits == 8 && isGrayPalette(layout.colours));
    } else if (bits != 24 && bits != 32) {
        return false;
    }
    if (bits == 24 && layout.alpha)
        return false;

    // From here until finish succeeds or the writer is destroyed, the handle works on file_, so
    // the file must stay open at least that long.
    tif_ = openTiffForWriting(file_);
    if (!tif_)
        return false;
    TIFF *t = tif_.get();

    samples_ = bits == 24 ? 3 : (bits == 32 ? 4 : 1);
    const int sampleBits = bits <= 8 ? bits : 8;
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) &&
              TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(sampleBits)) &&
              TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(samples_)) &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Differencing helps continuous tone; it would only scatter palette indices.
    const bool continuous = bits >= 24 || (bits == 8 && gray);
    if (ok && continuous)
        ok = TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);

    levels_.assign(256, 0);
    mapLevels_ = false;
    if (ok && bits <= 8 && gray) {
        ok = TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        // A ramp's indices are its samples; other 8-bit grays are looked up.
        mapLevels_ = !isGrayRamp(layout.colours, bits);
        for (size_t i = 0; i < layout.colours.size(); ++i)
            levels_[i] = layout.colours[i].red;
    } else if (ok && bits <= 8) {
        // The TIFF colour map has an entry for every possible index, so a shorter table is filled
        // up with black.
        const size_t entries = size_t(1) << bits;
        std::vector<uint16_t> red(entries, 0), green(entries, 0), blue(entries, 0);
        for (size_t i = 0; i < layout.colours.size(); ++i) {
            // Times 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535 and 128
            // becomes 32896.
            red[i] = static_cast<uint16_t>(layout.colours[i].red * 257);
            green[i] = static_cast<uint16_t>(layout.colours[i].green * 257);
            blue[i] = static_cast<uint16_t>(layout.colours[i].blue * 257);
        }
        ok = TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE) &&
             TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    } else if (ok) {
        ok = TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        if (ok && bits == 32) {
            // The fourth sample is declared even when the layout has no alpha; writeRows then
            // fills it with 255.
            const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
            ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
    }
    const IccSpace space = bits <= 8 && gray ? IccSpace::Gray : IccSpace::Rgb;
    if (ok && iccProfileFits(layout.iccProfile, space))
        ok = TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(layout.iccProfile.size()),
                          layout.iccProfile.data());
    const int32_t xppm = layout.xPelsPerMeter;
    const int32_t yppm = layout.yPelsPerMeter;
    if (ok && xppm > 0 && yppm > 0) {
        // Pels per metre become pels per centimetre: 2835 gives 28.35. Without a positive value
        // for both axes no resolution is written.
        ok = TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER) &&
             TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(xppm) / 100.0f) &&
             TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(yppm) / 100.0f);
    }
    // Comes after the tags above because the default strip size is worked out from the row size
    // they define.
    if (ok)
        ok = TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    if (!ok)
        return false;
    row_.assign(static_cast<size_t>(packedRowBytes(width, bits)) + 1, 0);
    failed_ = false;
    return true;
}

bool TiffBandWriter::writeRows(const Bitmap &band)
{
    const int bits = layout_.bitCount;
    const int32_t width = layout_.width;
    // The sum is taken in 64 bits so that it cannot wrap. With a height of 100 and 96 rows done, a
    // band of 8 gives 104 and is refused before any of its rows is written.
    if (!begun_ || failed_ || band.width() != width || band.bitCount() != bits || !isReadableBitmap(band) ||
        rowsDone_ + static_cast<uint64_t>(band.height()) > static_cast<uint64_t>(layout_.height)) {
        failed_ = true;
        return false;
    }
    const bool alpha = layout_.alpha && bits == 32;
    // A layout that promises alpha needs a full plane in each band; a missing one is an error
    // here, not opaque pixels.
    if (alpha && band.alpha.size() != static_cast<size_t>(width) * static_cast<size_t>(band.height())) {
        failed_ = true;
        return false;
    }
    for (int32_t y = 0; y < band.height(); ++y) {
        const uint8_t *in = band.row(y);
        uint8_t *row = row_.data();
        if (bits <= 8) {
            copyPackedRow(band, y, row);
            // Set only for 8-bit images, so each byte is one pixel and can be replaced in place.
            if (mapLevels_) {
                for (int32_t x = 0; x < width; ++x)
                    row[x] = levels_[row[x]];
            }
        } else {
            // Alpha rows are stored bottom first, like the pixels.
            const uint8_t *a =
                alpha ? band.alpha.data() + static_cast<size_t>(band.height() - 1 - y) * width : nullptr;
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t *p = in + static_cast<size_t>(x) * static_cast<size_t>(bits / 8);
                uint8_t *q = row + static_cast<size_t>(x) * static_cast<size_t>(samples_);
                // The bitmap stores blue, green, red and TIFF wants red first: bytes 10, 20, 30
                // are written as 30, 20, 10.
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
                if (samples_ == 4)
                    q[3] = a != nullptr ? a[x] : 255;
            }
        }
        // rowsDone_ runs on across bands, so it is the row's number in the whole image, while y
        // counts within the band.
        if (TIFFWriteScanline(tif_.get(), row, rowsDone_, 0) < 0) {
            failed_ = true;
            return false;
        }
        ++rowsDone_;
    }
    return true;
}

bool TiffBandWriter::finish()
{
    if (!begun_ || failed_ || rowsDone_ != static_cast<uint32_t>(layout_.height))
        return false;
    if (!TIFFWriteDirectory(tif_.get()))
        return false;
    // The result is taken before the handle is released, because TIFFClose reports nothing.
    const bool ok = TIFFFlush(tif_.get()) == 1;
    tif_.reset();
    return ok;
}

bool writeTiff(const Bitmap &image, std::FILE *file)
{
    // The layout has alpha only when the plane is complete, so a 32-bit image with a partial plane
    // is written opaque. On failure the writer's destructor still closes the TIFF handle, but
    // never the file.
    const BandLayout layout = wholeBitmapLayout(image);
    TiffBandWriter writer(file);
    return writer.begin(layout) && writer.writeRows(image) && writer.finish();
}
