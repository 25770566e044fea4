// ASCII85: groups of five base-85 digits to four bytes, 'z' for four zero
// bytes, a shorter final group before "~>" or the end of the data. White
// space anywhere in the data, also inside a group, is skipped.
#include "filters/Filter.h"

#include "filters/OutputBuffer.h"
#include "filters/PdfCharacters.h"

#include <cstdint>

namespace
{

bool isDigit85(unsigned char c)
{
    return c >= '!' && c <= 'u';
}

} // namespace

bool ascii85Decode(const unsigned char *input, size_t inputLength, size_t outputLimit, DecodedBytes &output)
{
    output = DecodedBytes();
    if (input == nullptr && inputLength > 0)
        return false;
    OutputBuffer out(outputLimit, inputLength);

    // Weights of the first to fifth digits. The value of five digits can pass
    // 2^32; its low 32 bits are what the group stands for.
    static constexpr uint32_t weight[5] = {85u * 85u * 85u * 85u, 85u * 85u * 85u, 85u * 85u, 85u, 1u};
    uint32_t value = 0;
    int digits = 0;
    size_t pos = 0;
    for (; pos < inputLength; ++pos) {
        const unsigned char c = input[pos];
        if (isPdfWhiteSpace(c))
            continue;
        if (c == '~' && pos + 1 < inputLength && input[pos + 1] == '>')
            break;
        if (out.full()) {
            out.markTruncated();
            return out.finish(output);
        }
        if (c == 'z' && digits == 0) {
            out.fill(0, 4);
            continue;
        }
        if (!isDigit85(c))
            return false;
        value += static_cast<uint32_t>(c - 33) * weight[digits];
        if (++digits == 5) {
            for (int shift = 24; shift >= 0; shift -= 8)
                out.put(static_cast<unsigned char>(value >> shift));
            value = 0;
            digits = 0;
        }
    }

    if (digits == 1)
        return false;
    if (digits > 1) {
        // A final group of k digits gives k - 1 bytes. The missing digits
        // counted as zero, so the value is rounded up to the next multiple of
        // the lowest byte kept when any bit below it is set.
        const int keep = digits - 1;
        const int dropBits = 8 * (4 - keep);
        const uint32_t lowMask = (uint32_t(1) << dropBits) - 1;
        if ((value & lowMask) != 0)
            value += uint32_t(1) << dropBits;
        for (int i = 0; i < keep; ++i)
            out.put(static_cast<unsigned char>(value >> (24 - 8 * i)));
    }
    return out.finish(output);
}
