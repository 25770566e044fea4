#include "app/NativeImageSource.h"

#include "content/ColorSpaceKind.h"
#include "content/PdfValue.h"
#include "content/xmlImage.h"
#include "extract/pdfImage.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXObject.h"
#include "pdf/PDFXStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The parameters dictionary of the only filter: /DecodeParms given
// directly, or as an array of one.
PDFXObject *onlyParameters(PDFXFile *file, const PDFXStream &stream)
{
    PDFXObject *parms = lookupResolved(file, &stream, "/DecodeParms");
    // An array with no entry or with several gives null, which callers treat as no parameters.
    if (PDFXArray *list = asArray(parms))
        parms = arrayCount(list) == 1 ? arrayEntry(file, list, 0) : nullptr;
    return isDictionaryLike(parms) ? parms : nullptr;
}

int32_t integerEntry(PDFXFile *file, const PDFXObject *dictionary, const char *key, int32_t fallback)
{
    double number = 0.0;
    // NaN is caught here because it has no integer value; a missing dictionary or a value that is
    // not a number takes the same way out.
    if (dictionary == nullptr || !readNumber(file, dictionary->lookup(key), number) || std::isnan(number))
        return fallback;
    return truncateToInt(number);
}

bool booleanEntry(PDFXFile *file, const PDFXObject *dictionary, const char *key)
{
    // A missing entry and one of another type, such as the number 1, both count as false.
    const PDFXObject *value = dictionary != nullptr ? lookupResolved(file, dictionary, key) : nullptr;
    return value != nullptr && value->type == PDFX_BOOLEAN &&
           static_cast<const PDFXBoolean *>(value)->value != 0;
}

// Filters that give back exactly the samples that were coded.
bool losslessFilters(const std::vector<std::string> &filters)
{
    // Each filter is tested in its long and its abbreviated form, and one lossy filter anywhere in
    // the chain is enough to fail. An empty list passes, so the caller tests for that itself.
    for (const std::string &f : filters) {
        if (f != "/FlateDecode" && f != "/Fl" && f != "/LZWDecode" && f != "/LZW" &&
            f != "/RunLengthDecode" && f != "/RL" && f != "/ASCIIHexDecode" && f != "/AHx" &&
            f != "/ASCII85Decode" && f != "/A85")
            return false;
    }
    return true;
}

// For an indexed image the count is that of the palette's base space, not of the stored samples.
// Callers must therefore look at indexed too: 4 with indexed set is a CMYK palette. Colour spaces
// not handled here give 0.
int componentsOf(pdfImage &image, bool &indexed)
{
    indexed = false;
    switch (image.getColorSpace()) {
    case COLORSPACE_DEVICEGRAY:
        return 1;
    case COLORSPACE_DEVICERGB:
        return 3;
    case COLORSPACE_DEVICECMYK:
        return 4;
    case COLORSPACE_ICCBASED:
        return image.getIccComponents();
    case COLORSPACE_INDEXED:
        indexed = true;
        return image.getBaseComponents();
    default:
        return 0;
    }
}

bool storedBytesReadable(pdfImage &image)
{
    std::vector<unsigned char> bytes;
    std::vector<std::string> filters;
    return image.getEncodedData(bytes, filters);
}

// Decoded CMYK samples up to this size are read into memory in one pass;
// larger ones are read twice as they are decoded, once to see that they are
// all there and once into the file, so that they are never whole in memory.
constexpr uint64_t heldCmykBytes = uint64_t(4) << 20;

// The decoded samples of an 8-bit CMYK image through lossless filters, for
// a CMYK TIFF: when the data decodes as it is read, held (up to
// heldCmykBytes) or handed over as a source once a first pass has found
// them all there (as the whole decoding would find); otherwise decoded
// whole. False when the stored bytes cannot be read.
bool readCmykSamples(pdfImage &image, NativeImage &native)
{
    const uint64_t size = static_cast<uint64_t>(native.width) * static_cast<uint64_t>(native.height) * 4;
    size_t limit = 0;
    // Fewer samples than the grid make no CMYK form.
    std::unique_ptr<ByteSource> decoding = image.openSamples(limit);
    if (decoding != nullptr && size <= heldCmykBytes) {
        if (limit >= size) {
            native.cmykSamples.resize(size);
            if (decoding->read(native.cmykSamples.data(), size) != size)
                native.cmykSamples = std::vector<uint8_t>();
        }
        return true;
    }
    if (decoding != nullptr) {
        if (limit < size || !holdsAtLeast(*decoding, size))
            return true;
        decoding.reset();
        native.cmykSource = image.openSamples(limit);
        if (native.cmykSource != nullptr)
            return true;
    }
    if (!storedBytesReadable(image))
        return false;
    int32_t length = 0;
    const unsigned char *samples = image.getData(length);
    if (samples != nullptr && length > 0 && static_cast<uint64_t>(length) >= size)
        native.cmykSamples.assign(samples, samples + size);
    return true;
}

} // namespace

bool nativeImageOf(pdfImage &image, NativeImage &native)
{
    native = NativeImage();
    native.filters = image.getFilterNames();
    native.width = image.getPixelWidth();
    native.height = image.getPixelHeight();
    native.components = componentsOf(image, native.indexed);
    native.bitsPerComponent = image.getBitsPerComponent();
    native.defaultDecode = image.hasDefaultDecode();
    const std::vector<double> &decode = image.getDecode();
    native.decodeInverted = decode.size() == 2 && decode[0] == 1.0 && decode[1] == 0.0;
    native.hasMask = image.hasMask();
    native.imageMask = image.isImageMask();
    const double perInchToPerMeter = 1.0 / 0.0254;
    const xmlImage &record = image.record();
    if (std::isfinite(record.hres) && std::isfinite(record.vres) && record.hres > 0 && record.vres > 0 &&
        record.hres < 1e6 && record.vres < 1e6) {
        native.xPelsPerMeter = static_cast<int32_t>(std::lround(record.hres * perInchToPerMeter));
        native.yPelsPerMeter = static_cast<int32_t>(std::lround(record.vres * perInchToPerMeter));
    }

    const PDFXStream *stream = record.stream;
    PDFXFile *file = stream != nullptr ? stream->findFile() : nullptr;
    const PDFXObject *parms =
        stream != nullptr && native.filters.size() == 1 ? onlyParameters(file, *stream) : nullptr;
    const std::string filter = native.filters.size() == 1 ? native.filters.front() : std::string();
    if (stream != nullptr && (filter == "/CCITTFaxDecode" || filter == "/CCF")) {
        CcittParameters &ccitt = native.ccitt;
        ccitt.k = integerEntry(file, parms, "/K", 0);
        ccitt.columns = integerEntry(file, parms, "/Columns", 1728);
        ccitt.rows = integerEntry(file, parms, "/Rows", 0);
        ccitt.blackIs1 = booleanEntry(file, parms, "/BlackIs1");
        ccitt.encodedByteAlign = booleanEntry(file, parms, "/EncodedByteAlign");
        ccitt.endOfLine = booleanEntry(file, parms, "/EndOfLine");
    }

    const bool drawable = native.width > 0 && native.height > 0 && !native.hasMask && !native.imageMask;
    const bool cmyk = drawable && native.components == 4 && !native.indexed && native.bitsPerComponent == 8 &&
                      native.defaultDecode;
    // The stored bytes, only when they may be what is written. Unfiltered
    // CMYK samples are read as they are written when the input allows.
    if (mayKeepStoredBytes(native)) {
        size_t limit = 0;
        if (native.filters.empty() && cmyk) {
            native.cmykSource = image.openSamples(limit);
            if (native.cmykSource != nullptr &&
                limit >= static_cast<uint64_t>(native.width) * static_cast<uint64_t>(native.height) * 4)
                return true;
            native.cmykSource.reset();
        }
        std::vector<std::string> filters;
        if (!image.getEncodedData(native.data, filters))
            return false;
        if (stream != nullptr && filter == "/JBIG2Decode" && parms != nullptr) {
            if (PDFXStream *globals = asStream(lookupResolved(file, parms, "/JBIG2Globals"))) {
                const unsigned char *data = globals->getDecodedData();
                const size_t length = globals->getDecodedLength();
                if (data != nullptr)
                    native.jbig2Globals.assign(data, data + length);
            }
        }
    }
    // 8-bit CMYK through lossless filters: the decoded samples, for a CMYK TIFF.
    if (cmyk && !native.filters.empty() && losslessFilters(native.filters))
        return readCmykSamples(image, native);
    return true;
}
