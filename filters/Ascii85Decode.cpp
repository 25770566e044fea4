// ASCII85: groups of five base-85 digits to four bytes, 'z' for four zero
// bytes, a shorter final group before "~>" or the end of the data.
#include "filters/Filter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

// Largest output the filter produces ('z' turns one character into four bytes).
constexpr int64_t maxAscii85Output = int64_t(1) << 30;

bool isDigit85(unsigned char c)
{
    return c >= '!' && c <= 'u';
}

// Room for the output, grown so that a whole group (four bytes) always fits.
class GrowingBuffer
{
  public:
    bool reserve(int64_t initial)
    {
        bytes.reset(new (std::nothrow) unsigned char[initial > 0 ? initial : 1]);
        capacity = initial;
        return bytes != nullptr;
    }

    // Makes room for four more bytes. The buffer grows by at least the input
    // still to read and at least doubles, so runs of 'z' (one character for
    // four bytes) grow it a few times rather than once per group.
    bool ensureGroup(int64_t unread)
    {
        if (capacity - size >= 4)
            return true;
        int64_t grown = capacity + std::max<int64_t>({unread, capacity, 4});
        if (grown > maxAscii85Output)
            grown = maxAscii85Output;
        if (grown - size < 4)
            return false;
        FilterBuffer larger(new (std::nothrow) unsigned char[grown]);
        if (larger == nullptr)
            return false;
        std::memcpy(larger.get(), bytes.get(), static_cast<size_t>(size));
        bytes = std::move(larger);
        capacity = grown;
        return true;
    }

    void put(unsigned char b) { bytes[size++] = b; }

    FilterBuffer bytes;
    int64_t capacity = 0;
    int64_t size = 0;
};

} // namespace

bool ascii85Decode(const unsigned char *input, int32_t inputLength, FilterBuffer &output,
                   int32_t &outputLength)
{
    output.reset();
    outputLength = 0;
    if (inputLength < 0 || (input == nullptr && inputLength > 0))
        return false;
    GrowingBuffer out;
    if (!out.reserve(inputLength))
        return false;

    int32_t pos = 0;
    auto atEnd = [&]() {
        return pos >= inputLength || (input[pos] == '~' && pos + 1 < inputLength && input[pos + 1] == '>');
    };

    for (;;) {
        if (!out.ensureGroup(inputLength - pos))
            return false;
        while (pos < inputLength && (input[pos] == '\r' || input[pos] == '\n'))
            ++pos;
        if (atEnd())
            break;

        const unsigned char first = input[pos++];
        if (first == 'z') {
            for (int i = 0; i < 4; ++i)
                out.put(0);
            continue;
        }
        if (!isDigit85(first))
            return false;
        uint32_t value = static_cast<uint32_t>(first - 33) * (85u * 85u * 85u * 85u);
        if (atEnd())
            return false;

        // Weights of the second to fifth digits.
        static constexpr uint32_t weight[4] = {85u * 85u * 85u, 85u * 85u, 85u, 1u};
        int digits = 1;
        while (digits < 5) {
            const unsigned char c = input[pos];
            if (!isDigit85(c))
                return false;
            ++pos;
            value += static_cast<uint32_t>(c - 33) * weight[digits - 1];
            ++digits;
            if (digits < 5 && atEnd())
                break;
        }

        if (digits == 5) {
            for (int shift = 24; shift >= 0; shift -= 8)
                out.put(static_cast<unsigned char>(value >> shift));
            continue;
        }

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
        break;
    }

    output = std::move(out.bytes);
    outputLength = static_cast<int32_t>(out.size);
    return true;
}
