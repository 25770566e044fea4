#include "filters/Filter.h"

#include "filters/CCITTDecoder.h"
#include "pdf/NumberConversion.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{

// Decoded data is at most this large: one bit of input can stand for a whole
// row, so the output size is not bounded by the input.
constexpr int64_t maxOutputBytes = int64_t(1) << 30;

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

} // namespace

bool ccittFaxDecode(const PDFXDictionary *params, const unsigned char *input, int32_t inputLength,
                    FilterBuffer &output, int32_t &outputLength)
{
    output.reset();
    outputLength = 0;
    const int32_t k = integerParameter(params, "/K", 0);
    const int32_t columns = integerParameter(params, "/Columns", 1728);
    if (columns < 1 || columns > CCITTDecoder::maxColumns || inputLength < 0 ||
        (input == nullptr && inputLength > 0))
        return false;

    CCITTDecoder decoder;
    decoder.setup(columns, k, input, inputLength);

    const int64_t rowBytes = (columns + 7) / 8;
    const int64_t maxRows = maxOutputBytes / rowBytes;
    const int64_t minimumStep = std::max<int64_t>(1024 / rowBytes, 5);
    FilterBuffer rows;
    int64_t allocated = 0;
    int64_t done = 0;
    for (;;) {
        if (done == allocated) {
            // Fax data of scanned pages shrinks four to twenty times, so the
            // first buffer has room for eight times the input; after that the
            // buffer doubles, so that large images are not copied over and over.
            const int64_t wanted = allocated == 0 ? int64_t(inputLength) * 8 / rowBytes : allocated;
            const int64_t more = std::min(std::max(minimumStep, wanted), maxRows - allocated);
            if (more <= 0)
                return false;
            FilterBuffer larger(
                new (std::nothrow) unsigned char[static_cast<size_t>((allocated + more) * rowBytes)]);
            if (!larger)
                return false;
            if (done > 0)
                std::memcpy(larger.get(), rows.get(), static_cast<size_t>(done * rowBytes));
            rows = std::move(larger);
            allocated += more;
        }
        int32_t rowEnd = 0;
        if (!decoder.decodeRow(rows.get() + done * rowBytes, rowEnd,
                               static_cast<int32_t>((allocated - done) * rowBytes)))
            return false;
        if (rowEnd == 0)
            break;
        ++done;
    }
    outputLength = static_cast<int32_t>(done * rowBytes);
    output = std::move(rows);
    return true;
}
