// Dispatch of one stream filter by its full name.
#include "filters/Filter.h"

#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXDictionary.h"

#include <cstring>

namespace
{

// The fax decoder writes black runs as 1 bits. Image samples read 0 as black,
// which is what the fax parameters mean unless they say /BlackIs1 true.
bool blackIsOne(const PDFXDictionary *params)
{
    const PDFXObject *value = params != nullptr ? params->lookup("/BlackIs1") : nullptr;
    return value != nullptr && value->type == PDFX_BOOLEAN &&
           static_cast<const PDFXBoolean *>(value)->value != 0;
}

} // namespace

bool applyFilter(const char *name, const PDFXDictionary *params, const unsigned char *input,
                 int32_t inputLength, FilterBuffer &output, int32_t &outputLength)
{
    output.reset();
    outputLength = 0;
    if (name == nullptr)
        return false;
    // Only the full names are accepted; the short forms of inline images ("/Fl",
    // "/AHx", ...) are unknown here. The comparison is case-sensitive.
    if (std::strcmp(name, "/ASCIIHexDecode") == 0)
        return asciiHexDecode(input, inputLength, output, outputLength);
    if (std::strcmp(name, "/ASCII85Decode") == 0)
        return ascii85Decode(input, inputLength, output, outputLength);
    if (std::strcmp(name, "/LZWDecode") == 0)
        return lzwDecode(input, inputLength, output, outputLength);
    if (std::strcmp(name, "/FlateDecode") == 0)
        return flateDecode(input, inputLength, output, outputLength);
    if (std::strcmp(name, "/RunLengthDecode") == 0)
        return runLengthDecode(input, inputLength, output, outputLength);
    if (std::strcmp(name, "/DCTDecode") == 0)
        return dctDecode(input, inputLength, output, outputLength);
    if (std::strcmp(name, "/CCITTFaxDecode") == 0) {
        if (!ccittFaxDecode(params, input, inputLength, output, outputLength))
            return false;
        if (!blackIsOne(params)) {
            for (int32_t i = 0; i < outputLength; ++i)
                output[i] = static_cast<unsigned char>(~output[i]);
        }
        return true;
    }
    return false;
}
