// ASCIIHex: pairs of hexadecimal digits, ended by '>' or the end of the data.
// White space between the digits is skipped.
#include "filters/Filter.h"

#include "filters/OutputBuffer.h"
#include "filters/PdfCharacters.h"
#include "pdf/HexEscapes.h"

bool asciiHexDecode(const unsigned char *input, size_t inputLength, size_t outputLimit, DecodedBytes &output)
{
    output = DecodedBytes();
    if (input == nullptr && inputLength > 0)
        return false;
    OutputBuffer out(outputLimit, inputLength / 2 + 1);
    int high = -1;
    for (size_t pos = 0; pos < inputLength; ++pos) {
        const unsigned char c = input[pos];
        if (c == '>')
            break;
        if (isPdfWhiteSpace(c))
            continue;
        const int value = hexDigitValue(static_cast<char>(c));
        if (value < 0)
            return false;
        if (high < 0) {
            high = value;
            continue;
        }
        if (out.full()) {
            out.markTruncated();
            break;
        }
        out.put(static_cast<unsigned char>((high << 4) | value));
        high = -1;
    }
    // An odd digit count: the last digit is completed with a zero nibble.
    if (high >= 0)
        out.put(static_cast<unsigned char>(high << 4));
    return out.finish(output);
}
