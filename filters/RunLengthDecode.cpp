// RunLength: length bytes followed by literal runs or one byte to repeat. A
// first pass sizes the output so that it is allocated exactly once.
#include "filters/Filter.h"

#include <cstring>
#include <new>

namespace
{

// Walks the runs; with out null it only counts. A literal run that promises
// more bytes than the input has left yields the bytes that are there, and a
// repeat run without its byte yields nothing: nothing is read past the end.
int64_t walkRuns(const unsigned char *input, int32_t inputLength, unsigned char *out)
{
    int64_t total = 0;
    int32_t pos = 0;
    while (pos < inputLength) {
        const unsigned length = input[pos++];
        if (length < 128) {
            int32_t count = static_cast<int32_t>(length) + 1;
            if (count > inputLength - pos)
                count = inputLength - pos;
            if (out != nullptr)
                std::memcpy(out + total, input + pos, static_cast<size_t>(count));
            pos += count;
            total += count;
        } else if (length > 128) {
            if (pos >= inputLength)
                break;
            const int32_t count = 257 - static_cast<int32_t>(length);
            if (out != nullptr)
                std::memset(out + total, input[pos], static_cast<size_t>(count));
            ++pos;
            total += count;
        }
        // A length byte of 128 is skipped and decoding goes on.
    }
    return total;
}

// Largest output the filter produces: runs of 128 repeated bytes from two
// input bytes can ask for far more memory than a stream ever needs.
constexpr int64_t maxRunLengthOutput = int64_t(1) << 30;

} // namespace

bool runLengthDecode(const unsigned char *input, int32_t inputLength, FilterBuffer &output,
                     int32_t &outputLength)
{
    output.reset();
    outputLength = 0;
    if (inputLength < 0 || (input == nullptr && inputLength > 0))
        return false;
    const int64_t total = walkRuns(input, inputLength, nullptr);
    if (total > maxRunLengthOutput)
        return false;
    FilterBuffer bytes(new (std::nothrow) unsigned char[total > 0 ? total : 1]);
    if (bytes == nullptr)
        return false;
    walkRuns(input, inputLength, bytes.get());
    output = std::move(bytes);
    outputLength = static_cast<int32_t>(total);
    return true;
}
