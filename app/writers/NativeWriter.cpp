/*
 * Saves an image in the coding it already has, or its CMYK samples as TIFF, instead of drawing it
 * to a bitmap. mayKeepStoredBytes judges the image's description without looking at its data,
 * storedForm then checks the data, and chooseNative combines the two and falls back to decoded
 * CMYK samples. writeNative makes the same choice again before it opens the file, then sends the
 * image to the writer for that kind. ccittTiffCoding serves both the check and the writer, so the
 * two agree on which fax codings TIFF can hold.
 */
#include "app/writers/NativeWriter.h"

#include "app/writers/IccProfile.h"
#include "app/writers/Jbig2File.h"
#include "app/writers/ReplacingFile.h"
#include "app/writers/TiffFile.h"

#include <cstring>

namespace
{

// False for a chain of filters as well as for none, since only under a single filter are the
// stored bytes that filter's own coding. abbreviation is null for filters that have no short name.
bool onlyFilter(const NativeImage &image, const char *name, const char *abbreviation)
{
    if (image.filters.size() != 1)
        return false;
    const std::string &f = image.filters.front();
    return f == name || (abbreviation != nullptr && f == abbreviation);
}

bool startsWith(const std::vector<uint8_t> &data, const uint8_t *prefix, size_t size)
{
    // The size is compared first, so that data shorter than the prefix is not read past its end.
    return data.size() >= size && std::memcmp(data.data(), prefix, size) == 0;
}

constexpr uint8_t jpegStart[2] = {0xff, 0xd8};
constexpr uint8_t jp2Signature[12] = {0, 0, 0, 0x0c, 'j', 'P', ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};
constexpr uint8_t codestreamStart[4] = {0xff, 0x4f, 0xff, 0x51};

// How the coded rows are laid out for a TIFF reader: its compression and
// T4 options. False when the PDF options have no TIFF equivalent (Group 3
// rows without end-of-line codes that are not byte-aligned, or byte-aligned
// Group 4 rows).
bool ccittTiffCoding(const CcittParameters &p, uint16_t &compression, uint32_t &t4Options)
{
    t4Options = 0;
    // The sign of k picks the coding: negative is two-dimensional throughout (Group 4), zero is
    // one-dimensional, positive mixes both kinds of row. compression may be set even when the
    // result is false, so callers must go by the result.
    if (p.k < 0) {
        compression = COMPRESSION_CCITTFAX4;
        return !p.encodedByteAlign;
    }
    if (p.endOfLine) {
        compression = COMPRESSION_CCITTFAX3;
        if (p.k > 0)
            t4Options |= GROUP3OPT_2DENCODING;
        if (p.encodedByteAlign)
            t4Options |= GROUP3OPT_FILLBITS;
        return true;
    }
    // One-dimensional rows without end-of-line codes, each starting on a
    // byte: modified Huffman run-length coding.
    if (p.k == 0 && p.encodedByteAlign) {
        compression = COMPRESSION_CCITTRLE;
        return true;
    }
    return false;
}

bool writeCcittTiff(const NativeImage &image, std::FILE *file)
{
    uint16_t compression = 0;
    uint32_t t4Options = 0;
    if (!ccittTiffCoding(image.ccitt, compression, t4Options))
        return false;
    TiffHandle tif = openTiffForWriting(file);
    if (!tif)
        return false;
    TIFF *t = tif.get();
    // The coding has white and black runs; which samples they make is up to
    // /BlackIs1 and /Decode. Without either, black runs are black, as a
    // min-is-white fax file shows them.
    const bool inverted = image.ccitt.blackIs1 != image.decodeInverted;
    // blackIs1 and an inverted decode cancel each other: with both set, inverted is false and the
    // file is min-is-white. One strip as high as the image matches the single raw strip written
    // below.
    bool ok =
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width)) &&
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height)) &&
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1) && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1) &&
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
        TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
        TIFFSetField(t, TIFFTAG_COMPRESSION, compression) &&
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, inverted ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE) &&
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(image.height));
    // libtiff knows the option tags of a coding only once the compression is set, so these come
    // after the fields above.
    if (ok && compression == COMPRESSION_CCITTFAX3)
        ok = TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, t4Options);
    if (ok && compression == COMPRESSION_CCITTFAX4)
        ok = TIFFSetField(t, TIFFTAG_GROUP4OPTIONS, 0);
    // Pixels per metre become pixels per centimetre and keep their fraction: 11811 gives 118.11.
    // Without both values the file carries no resolution.
    if (ok && image.xPelsPerMeter > 0 && image.yPelsPerMeter > 0)
        ok = TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER) &&
             TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(image.xPelsPerMeter) / 100.0f) &&
             TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(image.yPelsPerMeter) / 100.0f);
    if (!ok)
        return false;
    // The coded bytes go in as they are, as the only strip.
    if (TIFFWriteRawStrip(t, 0, const_cast<uint8_t *>(image.data.data()),
                          static_cast<tmsize_t>(image.data.size())) < 0)
        return false;
    if (!TIFFWriteDirectory(t))
        return false;
    // The result is taken while the handle still exists, because releasing it reports nothing.
    ok = TIFFFlush(t) == 1;
    tif.reset();
    return ok;
}

// Multiplied in 64 bits: 40000 x 30000 pixels need 4800000000 bytes, more than 32 bits can hold.
uint64_t cmykSampleBytes(const NativeImage &image)
{
    return static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) * 4;
}

// The samples come from cmykSamples, or from cmykSource as they are
// decoded, or from the stored bytes of unfiltered data.
bool writeCmykTiff(const NativeImage &image, std::FILE *file)
{
    // Samples already in memory win over the source, and the stored bytes are used only when
    // neither is there. The source is read forward row by row and never rewound, so it has to
    // stand at the first row here.
    ByteSource *source = image.cmykSamples.empty() ? image.cmykSource.get() : nullptr;
    const std::vector<uint8_t> &samples = image.cmykSamples.empty() ? image.data : image.cmykSamples;
    const uint64_t rowBytes = static_cast<uint64_t>(image.width) * 4;
    // Only samples in memory can be measured beforehand. A source that ends early is noticed in
    // the row loop.
    if (source == nullptr && samples.size() < cmykSampleBytes(image))
        return false;
    TiffHandle tif = openTiffForWriting(file);
    if (!tif)
        return false;
    TIFF *t = tif.get();
    // As with the fax options, the predictor belongs to the LZW coding and can be set only after
    // the compression.
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width)) &&
              TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height)) &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4) &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED) &&
              TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK) &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
              TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // A profile for another colour model is left out and the file is still written.
    if (ok && iccProfileFits(image.iccProfile, IccSpace::Cmyk))
        ok = TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(image.iccProfile.size()),
                          image.iccProfile.data());
    if (ok && image.xPelsPerMeter > 0 && image.yPelsPerMeter > 0)
        ok = TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER) &&
             TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(image.xPelsPerMeter) / 100.0f) &&
             TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(image.yPelsPerMeter) / 100.0f);
    // The default strip size is worked out from the bytes in a row, so width, depth and sample
    // count must be set by now.
    if (ok)
        ok = TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    if (!ok)
        return false;
    // libtiff's predictor works in place, so each row goes through a copy
    // (or is read into it).
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (int32_t y = 0; y < image.height; ++y) {
        if (source == nullptr)
            std::memcpy(row.data(), samples.data() + static_cast<size_t>(y) * row.size(), row.size());
        else if (source->read(row.data(), row.size()) != row.size())
            return false;
        // Rows have to go in order from the top, since an LZW strip cannot be entered in the
        // middle.
        if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0)
            return false;
    }
    if (!TIFFWriteDirectory(t))
        return false;
    ok = TIFFFlush(t) == 1;
    tif.reset();
    return ok;
}

// Empty data counts as a failure, which also covers standaloneJbig2, whose empty result means that
// no file could be made.
bool writeBytes(const std::vector<uint8_t> &bytes, std::FILE *file)
{
    return !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// The forms written here hold colour samples alone. An image with a mask would lose it, and an
// image mask has no colours of its own.
bool drawable(const NativeImage &image)
{
    return image.width > 0 && image.height > 0 && !image.hasMask && !image.imageMask;
}

bool eightBitCmyk(const NativeImage &image)
{
    return image.components == 4 && !image.indexed && image.bitsPerComponent == 8;
}

// The form the stored bytes make for an image mayKeepStoredBytes allows;
// None when the bytes are not what the filter says.
NativeKind storedForm(const NativeImage &image)
{
    // Once a filter matches, its branch decides for good, so a wrong start gives None rather than
    // a try at another form.
    if (onlyFilter(image, "/DCTDecode", "/DCT"))
        return startsWith(image.data, jpegStart, sizeof jpegStart) ? NativeKind::Jpeg : NativeKind::None;
    if (onlyFilter(image, "/JPXDecode", nullptr)) {
        if (startsWith(image.data, jp2Signature, sizeof jp2Signature))
            return NativeKind::Jpeg2000File;
        if (startsWith(image.data, codestreamStart, sizeof codestreamStart))
            return NativeKind::Jpeg2000Codestream;
        return NativeKind::None;
    }
    if (onlyFilter(image, "/CCITTFaxDecode", "/CCF"))
        return image.data.empty() ? NativeKind::None : NativeKind::CcittTiff;
    // The whole file is built here just to learn whether it can be. writeNative builds it once
    // more to write it.
    if (onlyFilter(image, "/JBIG2Decode", nullptr))
        return standaloneJbig2(image.jbig2Globals, image.data).empty() ? NativeKind::None : NativeKind::Jbig2;
    // Relies on mayKeepStoredBytes having passed: only unfiltered 8-bit CMYK gets this far. Data
    // longer than needed is accepted, as the writer takes only the rows it needs.
    return image.data.size() >= cmykSampleBytes(image) ? NativeKind::CmykTiff : NativeKind::None;
}

} // namespace

bool mayKeepStoredBytes(const NativeImage &image)
{
    if (!drawable(image))
        return false;
    if (onlyFilter(image, "/DCTDecode", "/DCT")) {
        // The bytes are written unchanged, so a palette or a changed decode range would be lost.
        // Four-component JPEG data is refused here and can still become a CMYK TIFF in
        // chooseNative.
        const bool plainColour = !image.indexed && (image.components == 1 || image.components == 3);
        return plainColour && image.bitsPerComponent == 8 && image.defaultDecode;
    }
    // The codestream's own colour space governs, so /ColorSpace may be absent.
    if (onlyFilter(image, "/JPXDecode", nullptr))
        return image.defaultDecode && !image.indexed;
    if (onlyFilter(image, "/CCITTFaxDecode", "/CCF")) {
        uint16_t compression = 0;
        uint32_t t4Options = 0;
        // A row count of 0 means none was given, and the image height stands in for it.
        const int32_t rows = image.ccitt.rows > 0 ? image.ccitt.rows : image.height;
        // A TIFF reader takes the length of a coded row from the image width, so the columns must
        // equal it. An inverted decode is allowed because writeCcittTiff can express it in the
        // photometric tag. Only the result of ccittTiffCoding matters here, and both outputs are
        // dropped.
        return image.bitsPerComponent == 1 && image.ccitt.columns == image.width && rows == image.height &&
               (image.defaultDecode || image.decodeInverted) &&
               ccittTiffCoding(image.ccitt, compression, t4Options);
    }
    // Unlike fax data, an inverted decode is refused, since the segments are copied as they are
    // and no tag beside them could express it.
    if (onlyFilter(image, "/JBIG2Decode", nullptr))
        return image.bitsPerComponent == 1 && image.defaultDecode;
    // Unfiltered CMYK samples are the stored bytes.
    return image.filters.empty() && eightBitCmyk(image) && image.defaultDecode;
}

NativeKind chooseNative(const NativeImage &image)
{
    if (!drawable(image))
        return NativeKind::None;
    // The stored bytes are preferred. When they are not what the filter says, the choice goes on
    // to the decoded samples below.
    if (mayKeepStoredBytes(image)) {
        const NativeKind kind = storedForm(image);
        if (kind != NativeKind::None)
            return kind;
    }
    // Decoded samples must have exactly the expected size, 400 bytes for 10 x 10 pixels. A source
    // is accepted without a check on its length.
    if (eightBitCmyk(image) &&
        (image.cmykSamples.size() == cmykSampleBytes(image) || image.cmykSource != nullptr))
        return NativeKind::CmykTiff;
    return NativeKind::None;
}

std::string nativeExtension(NativeKind kind)
{
    switch (kind) {
    case NativeKind::Jpeg:
        return ".jpg";
    case NativeKind::Jpeg2000File:
        return ".jp2";
    case NativeKind::Jpeg2000Codestream:
        return ".j2k";
    case NativeKind::CcittTiff:
    case NativeKind::CmykTiff:
        return ".tif";
    case NativeKind::Jbig2:
        return ".jb2";
    case NativeKind::None:
        break;
    }
    return {};
}

bool writeNative(const NativeImage &image, NativeKind kind, const std::string &path, FileFinisher *finisher)
{
    // The caller must pass the kind chooseNative gives for this same image. Any other is refused
    // before the file is opened, so path stays untouched.
    if (kind == NativeKind::None || chooseNative(image) != kind)
        return false;
    ReplacingFile out;
    if (!out.open(path, finisher))
        return false;
    bool ok = false;
    switch (kind) {
    case NativeKind::Jpeg:
    case NativeKind::Jpeg2000File:
    case NativeKind::Jpeg2000Codestream:
        ok = writeBytes(image.data, out.file());
        break;
    case NativeKind::CcittTiff:
        ok = writeCcittTiff(image, out.file());
        break;
    case NativeKind::Jbig2:
        ok = writeBytes(standaloneJbig2(image.jbig2Globals, image.data), out.file());
        break;
    case NativeKind::CmykTiff:
        ok = writeCmykTiff(image, out.file());
        break;
    case NativeKind::None:
        break;
    }
    // commit is called after a failed write too, so that ReplacingFile learns of the failure and
    // does not put a partial file in place.
    return out.commit(ok);
}
