// Dispatch of one stream filter by its full name.
#include "filters/Filter.h"

#include <cstring>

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
    if (std::strcmp(name, "/CCITTFaxDecode") == 0)
        return ccittFaxDecode(params, input, inputLength, output, outputLength);
    return false;
}
