/*
 * Collects from a page image, and from the stream dictionary behind it, what a writer needs to
 * store the image without converting it. The stored bytes come first, since nothing else is of use
 * without them; then come the grid, colour and resolution. Decoded samples are added only for
 * plain 8-bit CMYK behind lossless filters. Coding parameters are read last, and only when there
 * is a single filter, because the helper that finds them does not match parameters to the filters
 * of a chain.
 */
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

} // namespace

bool nativeImageOf(pdfImage &image, NativeImage &native)
{
    // Clears what an earlier image left, as several fields below are set only under conditions.
    native = NativeImage();
    std::vector<unsigned char> bytes;
    if (!image.getEncodedData(bytes, native.filters))
        return false;
    native.data.assign(bytes.begin(), bytes.end());
    native.width = image.getPixelWidth();
    native.height = image.getPixelHeight();
    native.components = componentsOf(image, native.indexed);
    native.bitsPerComponent = image.getBitsPerComponent();
    native.defaultDecode = image.hasDefaultDecode();
    const std::vector<double> &decode = image.getDecode();
    // True for [1 0] exactly, which can only belong to an image with one component.
    native.decodeInverted = decode.size() == 2 && decode[0] == 1.0 && decode[1] == 0.0;
    native.hasMask = image.hasMask();
    native.imageMask = image.isImageMask();
    const double perInchToPerMeter = 1.0 / 0.0254;
    const xmlImage &record = image.record();
    // Both directions must be usable or neither is set. 72 per inch becomes 2835 per metre, and
    // the upper limit of one million gives about 39.4 million, which still fits int32_t.
    if (std::isfinite(record.hres) && std::isfinite(record.vres) && record.hres > 0 && record.vres > 0 &&
        record.hres < 1e6 && record.vres < 1e6) {
        native.xPelsPerMeter = static_cast<int32_t>(std::lround(record.hres * perInchToPerMeter));
        native.yPelsPerMeter = static_cast<int32_t>(std::lround(record.vres * perInchToPerMeter));
    }

    // 8-bit CMYK through lossless filters: the decoded samples, for a CMYK TIFF.
    if (native.components == 4 && !native.indexed && native.bitsPerComponent == 8 && native.defaultDecode &&
        !native.filters.empty() && losslessFilters(native.filters)) {
        // Negative sides count as 0, and the 64-bit product cannot overflow even for the largest
        // int32_t sides. A 100 by 50 image needs 20000 bytes.
        const uint64_t size = static_cast<uint64_t>(std::max(native.width, 0)) *
                              static_cast<uint64_t>(std::max(native.height, 0)) * 4;
        int32_t length = 0;
        const unsigned char *samples = image.getData(length);
        // Surplus bytes are cut off; too few leave cmykSamples empty, which does not make the call
        // fail.
        if (samples != nullptr && length > 0 && static_cast<uint64_t>(length) >= size)
            native.cmykSamples.assign(samples, samples + size);
    }

    const PDFXStream *stream = record.stream;
    // Still a success: the fields filled so far hold, and the coding parameters keep their initial
    // values.
    if (stream == nullptr || native.filters.size() != 1)
        return true;
    PDFXFile *file = stream->findFile();
    const PDFXObject *parms = onlyParameters(file, *stream);
    const std::string &filter = native.filters.front();
    if (filter == "/CCITTFaxDecode" || filter == "/CCF") {
        CcittParameters &ccitt = native.ccitt;
        // The fallbacks are the defaults the PDF standard gives for absent entries, so they also
        // hold when parms is null.
        ccitt.k = integerEntry(file, parms, "/K", 0);
        ccitt.columns = integerEntry(file, parms, "/Columns", 1728);
        ccitt.rows = integerEntry(file, parms, "/Rows", 0);
        ccitt.blackIs1 = booleanEntry(file, parms, "/BlackIs1");
        ccitt.encodedByteAlign = booleanEntry(file, parms, "/EncodedByteAlign");
        ccitt.endOfLine = booleanEntry(file, parms, "/EndOfLine");
    } else if (filter == "/JBIG2Decode" && parms != nullptr) {
        // The globals are a stream of their own with its own filters, hence the decoded data. They
        // are copied so that native does not depend on the stream's buffer.
        if (PDFXStream *globals = asStream(lookupResolved(file, parms, "/JBIG2Globals"))) {
            const unsigned char *data = globals->getDecodedData();
            const size_t length = globals->getDecodedLength();
            if (data != nullptr)
                native.jbig2Globals.assign(data, data + length);
        }
    }
    return true;
}
