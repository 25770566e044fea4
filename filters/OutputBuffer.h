// OutputBuffer: a decoder's output, growing up to a limit. Bytes offered past
// the limit are dropped and mark the output truncated; growth goes through
// realloc, so a large output is not held twice while it grows.
#pragma once

#include "pdf/ByteBuffer.h"
#include "pdf/StreamDecoder.h"

#include <cstddef>

class OutputBuffer
{
  public:
    // limit: most bytes kept; initial: first allocation (clipped to the limit).
    OutputBuffer(size_t limit, size_t initial);

    // Makes room for at least count more bytes (fewer at the limit), growing
    // by at least the capacity so that a large output is grown a few times
    // only. False when memory cannot be had.
    bool reserve(size_t count);
    // Appends bytes, up to the limit; false when memory cannot be had.
    bool append(const unsigned char *bytes, size_t count);
    bool fill(unsigned char value, size_t count);
    bool put(unsigned char value) { return fill(value, 1); }

    // The free room after the bytes kept, for decoders that write in place.
    unsigned char *end() const { return bytes.get() + used; }
    size_t room() const { return capacity - used; }
    // Counts count bytes written at end() as kept (count <= room()).
    void commit(size_t count) { used += count; }
    // Marks that the data held more than the limit.
    void markTruncated() { truncated = true; }

    size_t size() const { return used; }
    size_t limit() const { return most; }
    bool full() const { return used >= most; }
    bool isTruncated() const { return truncated; }
    // Memory could not be had at some point.
    bool failed() const { return lostMemory; }

    // Hands the bytes over; false (and output left empty) after a memory failure.
    bool finish(DecodedBytes &output);

  private:
    ByteBuffer bytes;
    size_t used = 0;
    size_t capacity = 0;
    size_t most;
    bool truncated = false;
    bool lostMemory = false;
};
