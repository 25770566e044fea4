#include "filters/FilterDecoder.h"

#include "filters/Filter.h"
#include "filters/Predictor.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXDictionary.h"

#include <cstring>

namespace
{

// The fax decoder writes black runs as 1 bits. Image samples read 0 as black,
// which is what the fax parameters mean unless they say /BlackIs1 true.
bool blackIsOne(const PDFXDictionary *params)
{
    // Null parameters, a missing entry and a value that is not a boolean all count as false, so
    // the samples then get inverted.
    const PDFXObject *value = params != nullptr ? params->lookup("/BlackIs1") : nullptr;
    return value != nullptr && value->type == PDFX_BOOLEAN &&
           static_cast<const PDFXBoolean *>(value)->value != 0;
}

bool decodeFax(const PDFXDictionary *params, const unsigned char *input, size_t inputLength,
               size_t outputLimit, DecodedBytes &output)
{
    if (!ccittFaxDecode(params, input, inputLength, outputLimit, output))
        return false;
    if (!blackIsOne(params)) {
        // Whole bytes are flipped in place, padding bits included: 0xF0 becomes 0x0F.
        for (size_t i = 0; i < output.length; ++i)
            output.data[i] = static_cast<unsigned char>(~output.data[i]);
    }
    return true;
}

// Flate and LZW data with a predictor: decompressed as far as the rows that
// give outputLimit bytes, then the predictor is undone in place.
template <typename Decompress>
bool decodePredicted(const PDFXDictionary *params, size_t outputLimit, DecodedBytes &output,
                     Decompress decompress)
{
    Predictor predictor;
    // Parameters the predictor refuses fail the filter before any data is decompressed.
    if (!predictor.read(params))
        return false;
    if (!predictor.active())
        return decompress(outputLimit, output);
    if (!decompress(predictor.inputLimitFor(outputLimit), output))
        return false;
    // This takes the caller's own limit, since the one given to decompress was counted in
    // predicted data.
    predictor.undo(output, outputLimit);
    return true;
}

} // namespace

bool FilterDecoder::apply(const char *filterName, const PDFXDictionary *params, const unsigned char *input,
                          size_t inputLength, size_t outputLimit, DecodedBytes &output) const
{
    output = DecodedBytes();
    if (filterName == nullptr)
        return false;
    bool ok = false;
    if (std::strcmp(filterName, "/ASCIIHexDecode") == 0)
        ok = asciiHexDecode(input, inputLength, outputLimit, output);
    else if (std::strcmp(filterName, "/ASCII85Decode") == 0)
        ok = ascii85Decode(input, inputLength, outputLimit, output);
    else if (std::strcmp(filterName, "/LZWDecode") == 0)
        ok = decodePredicted(params, outputLimit, output, [&](size_t limit, DecodedBytes &out) {
            return lzwDecode(params, input, inputLength, limit, out);
        });
    else if (std::strcmp(filterName, "/FlateDecode") == 0)
        // A limit below the cap is what the caller needs of the data (an
        // image's grid): the output is sized for it at once.
        ok = decodePredicted(params, outputLimit, output, [&](size_t limit, DecodedBytes &out) {
            return flateDecode(input, inputLength, limit, out, outputLimit < outputCap ? limit : 0);
        });
    else if (std::strcmp(filterName, "/RunLengthDecode") == 0)
        ok = runLengthDecode(input, inputLength, outputLimit, output);
    else if (std::strcmp(filterName, "/DCTDecode") == 0)
        ok = dctDecode(params, input, inputLength, outputLimit, output);
    else if (std::strcmp(filterName, "/JPXDecode") == 0)
        ok = jpxDecode(input, inputLength, outputLimit, output);
    else if (std::strcmp(filterName, "/JBIG2Decode") == 0)
        ok = jbig2Decode(params, input, inputLength, outputLimit, output);
    else if (std::strcmp(filterName, "/CCITTFaxDecode") == 0)
        ok = decodeFax(params, input, inputLength, outputLimit, output);
    if (!ok)
        output = DecodedBytes();
    return ok;
}

const FilterDecoder &FilterDecoder::standard()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const FilterDecoder decoder;
    return decoder;
}
