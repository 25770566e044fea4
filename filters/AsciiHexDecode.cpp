// ASCIIHex: pairs of hexadecimal digits, ended by '>' or the end of the data.
#include "filters/Filter.h"

#include <new>

namespace
{

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

bool asciiHexDecode(const unsigned char *input, int32_t inputLength, FilterBuffer &output,
                    int32_t &outputLength)
{
    output.reset();
    outputLength = 0;
    if (inputLength < 0 || (input == nullptr && inputLength > 0))
        return false;
    // Half the input, rounded up; computed wide so INT32_MAX does not overflow.
    const int64_t capacity = (static_cast<int64_t>(inputLength) + 1) / 2;
    FilterBuffer bytes(new (std::nothrow) unsigned char[capacity > 0 ? capacity : 1]);
    if (bytes == nullptr)
        return false;

    int32_t written = 0;
    int32_t pos = 0;
    for (;;) {
        if (pos >= inputLength || input[pos] == '>')
            break;
        const int high = hexValue(input[pos++]);
        if (high < 0)
            return false;
        if (pos >= inputLength || input[pos] == '>') {
            // An odd digit count: the last digit is completed with a zero nibble.
            bytes[written++] = static_cast<unsigned char>(high << 4);
            break;
        }
        const int low = hexValue(input[pos++]);
        if (low < 0)
            return false;
        bytes[written++] = static_cast<unsigned char>((high << 4) | low);
    }
    output = std::move(bytes);
    outputLength = written;
    return true;
}
