// ByteBuffer: an owned block of bytes from malloc that can grow in place.
// Decoders grow their output with realloc, which moves large blocks by
// remapping pages instead of copying them, so a stream near its size cap is
// never held twice while it grows.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

class ByteBuffer
{
  public:
    ByteBuffer() = default;
    ByteBuffer(std::nullptr_t) {}
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;
    ByteBuffer(ByteBuffer &&other) noexcept : bytes(std::exchange(other.bytes, nullptr)) {}
    ByteBuffer &operator=(ByteBuffer &&other) noexcept
    {
        if (this != &other) {
            std::free(bytes);
            bytes = std::exchange(other.bytes, nullptr);
        }
        return *this;
    }
    ByteBuffer &operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }
    ~ByteBuffer() { std::free(bytes); }

    // A buffer of count bytes (at least one is allocated), uninitialised;
    // null when the memory cannot be had.
    static ByteBuffer allocate(size_t count)
    {
        ByteBuffer buffer;
        buffer.bytes = static_cast<unsigned char *>(std::malloc(count > 0 ? count : 1));
        return buffer;
    }
    // A buffer holding a copy of count bytes; null when the memory cannot be had.
    static ByteBuffer copyOf(const void *source, size_t count);

    // Grows or shrinks the block to count bytes, keeping its first bytes; on
    // failure the block stays as it was and false is returned.
    bool resize(size_t count)
    {
        void *moved = std::realloc(bytes, count > 0 ? count : 1);
        if (moved == nullptr)
            return false;
        bytes = static_cast<unsigned char *>(moved);
        return true;
    }

    void reset()
    {
        std::free(bytes);
        bytes = nullptr;
    }
    unsigned char *get() const { return bytes; }
    unsigned char &operator[](size_t index) const { return bytes[index]; }
    explicit operator bool() const { return bytes != nullptr; }
    friend bool operator==(const ByteBuffer &buffer, std::nullptr_t) { return buffer.bytes == nullptr; }

  private:
    unsigned char *bytes = nullptr;
};

inline ByteBuffer ByteBuffer::copyOf(const void *source, size_t count)
{
    ByteBuffer buffer = allocate(count);
    if (buffer && count > 0)
        std::memcpy(buffer.bytes, source, count);
    return buffer;
}
