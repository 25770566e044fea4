#include "filters/Filter.h"

#include "filters/LZWDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

// Decoded data is at most this large; a stream that would need more is refused.
constexpr int64_t maxOutputBytes = int64_t(1) << 30;

} // namespace

bool lzwDecode(const unsigned char *input, int32_t inputLength, FilterBuffer &output, int32_t &outputLength)
{
    output.reset();
    outputLength = 0;
    if (inputLength < 0 || (input == nullptr && inputLength > 0))
        return false;

    LZWDecoder decoder;
    if (!decoder.init(input, int64_t(inputLength) * 8))
        return false;

    // LZW data of scanned and drawn images usually expands three to five
    // times, so the buffer starts at four times the input; most streams then
    // decode without a single copy.
    int32_t capacity =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t(inputLength) * 4, 1024, maxOutputBytes));
    FilterBuffer buffer(new (std::nothrow) unsigned char[static_cast<size_t>(capacity)]);
    if (!buffer)
        return false;
    int32_t room = capacity;
    for (;;) {
        const int32_t unread = decoder.decodeStep(buffer.get() + (capacity - room), room);
        if (unread == 0)
            break;
        // Grow by the unread input, at least 1024 bytes, and at least by the
        // capacity, so that highly compressed data is not copied over and over;
        // the last step stops at the size limit.
        const int64_t step =
            std::min<int64_t>(std::max<int64_t>({unread, 1024, capacity}), maxOutputBytes - capacity);
        if (step <= 0)
            return false;
        const int32_t grown = static_cast<int32_t>(capacity + step);
        FilterBuffer larger(new (std::nothrow) unsigned char[grown]);
        if (!larger)
            return false;
        std::memcpy(larger.get(), buffer.get(), static_cast<size_t>(capacity - room));
        buffer = std::move(larger);
        room += grown - capacity;
        capacity = grown;
    }
    outputLength = capacity - room;
    output = std::move(buffer);
    return true;
}
