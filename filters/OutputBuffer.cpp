#include "filters/OutputBuffer.h"

#include "pdf/CheckedMath.h"

#include <algorithm>
#include <cstring>

namespace
{

// Unused room up to this size is left in the buffer handed over.
constexpr size_t slack = size_t(64) << 10;

} // namespace

OutputBuffer::OutputBuffer(size_t limit, size_t initial) : most(limit)
{
    // At least one byte is requested even when the limit is 0.
    capacity = std::min(std::max<size_t>(initial, 1), std::max<size_t>(limit, 1));
    bytes = ByteBuffer::allocate(capacity);
    if (bytes == nullptr) {
        capacity = 0;
        lostMemory = true;
    }
}

bool OutputBuffer::reserve(size_t count)
{
    if (lostMemory)
        return false;
    // At the limit this succeeds even with less room than count, so callers writing in place must
    // check room().
    if (capacity - used >= count || capacity >= most)
        return true;
    // Grow by what is asked and at least by the capacity, up to the limit.
    size_t grown = 0;
    // With capacity 1000, used 900 and count 300, 200 bytes are lacking, so capacity doubles to
    // 2000; a count of 5000 gives 5900.
    if (!checkedAdd(capacity, std::max(count - (capacity - used), capacity), grown) || grown > most)
        grown = most;
    // A large step that cannot be had is retried with what is needed.
    if (!bytes.resize(grown)) {
        grown = std::min(most, used + count);
        if (!bytes.resize(grown)) {
            lostMemory = true;
            return false;
        }
    }
    capacity = grown;
    return true;
}

bool OutputBuffer::append(const unsigned char *source, size_t count)
{
    if (count > most - used) {
        truncated = true;
        count = most - used;
    }
    if (count == 0)
        return !lostMemory;
    if (!reserve(count))
        return false;
    std::memcpy(bytes.get() + used, source, count);
    used += count;
    return true;
}

bool OutputBuffer::fill(unsigned char value, size_t count)
{
    if (count > most - used) {
        truncated = true;
        count = most - used;
    }
    if (count == 0)
        return !lostMemory;
    if (!reserve(count))
        return false;
    std::memset(bytes.get() + used, value, count);
    used += count;
    return true;
}

bool OutputBuffer::finish(DecodedBytes &output)
{
    output = DecodedBytes();
    if (lostMemory)
        return false;
    // Room the data did not fill (a buffer sized for what it should have
    // given, or the last step of growth) goes back; realloc shrinks in place.
    if (capacity - used > slack && bytes.resize(used))
        capacity = used;
    output.data = std::move(bytes);
    output.length = used;
    output.truncated = truncated;
    return true;
}
