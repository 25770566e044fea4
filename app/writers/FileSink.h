// FileSink: buffered binary output to an open file, with little- and
// big-endian integers. A failed write is remembered, so a writer can emit a
// whole file and check once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/types.h>
#include <vector>

class FileSink
{
  public:
    // Writes to file, which stays open and owned by the caller.
    explicit FileSink(std::FILE *file);
    ~FileSink();
    FileSink(const FileSink &) = delete;
    FileSink &operator=(const FileSink &) = delete;

    void bytes(const void *data, size_t size);
    void byte(uint8_t v) { bytes(&v, 1); }
    void zeros(size_t count);
    void u16le(uint32_t v);
    void u32le(uint32_t v);
    void u16be(uint32_t v);
    void u32be(uint32_t v);

    // Bytes written so far.
    uint64_t position() const { return written_; }

    // Writes out what is buffered; true when every write so far succeeded.
    bool flush();
    bool ok() const { return ok_; }

  private:
    // Starts the disk's writing of what the file holds past writtenBack_.
    void startWriteback();

    std::FILE *file_;
    std::vector<uint8_t> buffer_;
    uint64_t written_ = 0;
    off_t writtenBack_ = 0;
    bool ok_ = true;
};
