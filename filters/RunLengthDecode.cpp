// RunLength: length bytes followed by literal runs or one byte to repeat. A
// first pass sizes the output so that it is allocated exactly once.
#include "filters/Filter.h"

#include "filters/OutputBuffer.h"

#include <cstdint>

namespace
{

// Walks the runs; with out null it only counts, up to limit (and one more,
// so that a caller sees that the data holds more). A literal run that promises
// more bytes than the input has left yields the bytes that are there, and a
// repeat run without its byte yields nothing: nothing is read past the end.
uint64_t walkRuns(const unsigned char *input, size_t inputLength, uint64_t limit, OutputBuffer *out)
{
    uint64_t total = 0;
    size_t pos = 0;
    while (pos < inputLength && total <= limit) {
        const unsigned length = input[pos++];
        if (length < 128) {
            size_t count = static_cast<size_t>(length) + 1;
            if (count > inputLength - pos)
                count = inputLength - pos;
            if (out != nullptr)
                out->append(input + pos, count);
            pos += count;
            total += count;
        } else if (length > 128) {
            if (pos >= inputLength)
                break;
            const size_t count = 257 - static_cast<size_t>(length);
            if (out != nullptr)
                out->fill(input[pos], count);
            ++pos;
            total += count;
        }
        // A length byte of 128 is skipped and decoding goes on.
    }
    return total;
}

} // namespace

bool runLengthDecode(const unsigned char *input, size_t inputLength, size_t outputLimit, DecodedBytes &output)
{
    output = DecodedBytes();
    if (input == nullptr && inputLength > 0)
        return false;
    const uint64_t total = walkRuns(input, inputLength, outputLimit, nullptr);
    OutputBuffer out(outputLimit, static_cast<size_t>(total < outputLimit ? total : outputLimit));
    walkRuns(input, inputLength, outputLimit, &out);
    return out.finish(output);
}
