// MemoryInput: an input stream over bytes held in memory (decoded object
// streams), read by the scanner as it reads a file. The bytes are lent and
// must outlive the stream.
#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>

class MemoryInput : public std::istream
{
  public:
    MemoryInput(const unsigned char *bytes, size_t count) : std::istream(nullptr), buffer(bytes, count)
    {
        rdbuf(&buffer);
    }

  private:
    class Buffer : public std::streambuf
    {
      public:
        Buffer(const unsigned char *bytes, size_t count)
        {
            // The get area is only read from, never written.
            char *begin = const_cast<char *>(reinterpret_cast<const char *>(bytes));
            setg(begin, begin, begin + count);
        }

      protected:
        pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override
        {
            off_type base = 0;
            if (direction == std::ios_base::cur)
                base = gptr() - eback();
            else if (direction == std::ios_base::end)
                base = egptr() - eback();
            const off_type target = base + offset;
            if (target < 0 || target > egptr() - eback())
                return pos_type(off_type(-1));
            setg(eback(), eback() + target, egptr());
            return pos_type(target);
        }
        pos_type seekpos(pos_type position, std::ios_base::openmode mode) override
        {
            return seekoff(off_type(position), std::ios_base::beg, mode);
        }
    };
    Buffer buffer;
};
