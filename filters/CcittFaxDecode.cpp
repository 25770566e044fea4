// CCITTFax: the /CCITTFaxDecode filter over CCITTDecoder.
#include "filters/Filter.h"

#include "filters/CCITTDecoder.h"
#include "filters/OutputBuffer.h"
#include "pdf/CheckedMath.h"
#include "pdf/NumberConversion.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXObject.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// The integer part of a numeric parameter, or fallback when the key is absent
// or not a number. Values beyond the 32-bit range saturate.
int32_t integerParameter(const PDFXDictionary *params, const char *key, int32_t fallback)
{
    if (params == nullptr)
        return fallback;
    const PDFXObject *value = params->lookup(key);
    if (value == nullptr || value->type != PDFX_NUMBER)
        return fallback;
    if (std::isnan(value->getNumber()))
        return fallback;
    return truncateToInt32(value->getNumber());
}

bool flagParameter(const PDFXDictionary *params, const char *key, bool fallback)
{
    const PDFXObject *value = params != nullptr ? params->lookup(key) : nullptr;
    if (value == nullptr || value->type != PDFX_BOOLEAN)
        return fallback;
    return static_cast<const PDFXBoolean *>(value)->value != 0;
}

} // namespace

bool ccittFaxDecode(const PDFXDictionary *params, const unsigned char *input, size_t inputLength,
                    size_t outputLimit, DecodedBytes &output)
{
    output = DecodedBytes();
    const int32_t k = integerParameter(params, "/K", 0);
    const int32_t columns = integerParameter(params, "/Columns", 1728);
    if (columns < 1 || columns > CCITTDecoder::maxColumns || (input == nullptr && inputLength > 0) ||
        inputLength > INT32_MAX)
        return false;

    CCITTDecoder decoder;
    decoder.setup(columns, k, input, static_cast<int32_t>(inputLength));
    CCITTDecoder::Options options;
    options.endOfLine = flagParameter(params, "/EndOfLine", false);
    options.byteAlign = flagParameter(params, "/EncodedByteAlign", false);
    options.endOfBlock = flagParameter(params, "/EndOfBlock", true);
    options.maxRows = std::max(integerParameter(params, "/Rows", 0), 0);
    options.damagedRowsAllowed = std::max(integerParameter(params, "/DamagedRowsBeforeError", 0), 0);
    decoder.setOptions(options);

    // Rows are decoded whole; the last one that the limit reaches is cut.
    const size_t rowBytes = (static_cast<size_t>(columns) + 7) / 8;
    const size_t rowLimit = outputLimit / rowBytes + (outputLimit % rowBytes != 0 ? 1 : 0);
    const size_t bufferLimit = checkedProduct<size_t>(rowLimit, rowBytes).value_or(SIZE_MAX);
    // Fax data of scanned pages shrinks four to twenty times, so the first
    // buffer has room for eight times the input.
    OutputBuffer out(bufferLimit,
                     std::max(checkedProduct<size_t>(inputLength, 8).value_or(SIZE_MAX), rowBytes * 5));
    size_t rows = 0;
    bool ended = false;
    while (rows < rowLimit) {
        if (!out.reserve(rowBytes))
            return false;
        int32_t rowEnd = 0;
        if (!decoder.decodeRow(out.end(), rowEnd,
                               static_cast<int32_t>(std::min<size_t>(out.room(), INT32_MAX)))) {
            // Damaged data keeps the rows decoded before the damage; data
            // damaged from its first row gives nothing.
            if (rows == 0)
                return false;
            ended = true;
            break;
        }
        if (rowEnd == 0) {
            ended = true;
            break;
        }
        out.commit(rowBytes);
        ++rows;
    }
    if (!ended) {
        // At the limit: one more row tells whether the data holds more.
        std::vector<unsigned char> probe(rowBytes);
        int32_t rowEnd = 0;
        if (!decoder.decodeRow(probe.data(), rowEnd, static_cast<int32_t>(rowBytes)) || rowEnd != 0)
            out.markTruncated();
    }
    DecodedBytes whole;
    if (!out.finish(whole))
        return false;
    if (whole.length > outputLimit) {
        whole.length = outputLimit;
        whole.truncated = true;
    }
    output = std::move(whole);
    return true;
}
