// MemoryFile: a TIFF file held in memory, for libtiff's client I/O in the
// benchmarks that compare our decoders with libtiff's.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

// The object's own address is the client handle, so it must neither move nor be destroyed while a
// TIFF opened from it is in use.
struct MemoryFile {
    std::vector<unsigned char> data;
    toff_t position = 0;

    static tmsize_t read(thandle_t handle, void *buffer, tmsize_t size)
    {
        auto *file = static_cast<MemoryFile *>(handle);
        // A position at or past the end gives a count of 0 instead of an underflowing difference.
        const toff_t available = file->position < file->data.size() ? file->data.size() - file->position : 0;
        const toff_t count = std::min<toff_t>(available, static_cast<toff_t>(size));
        std::memcpy(buffer, file->data.data() + file->position, count);
        file->position += count;
        return static_cast<tmsize_t>(count);
    }
    static tmsize_t write(thandle_t handle, void *buffer, tmsize_t size)
    {
        auto *file = static_cast<MemoryFile *>(handle);
        const toff_t end = file->position + static_cast<toff_t>(size);
        // Grows only when the write passes the end, so rewriting earlier bytes keeps the size.
        // After a seek beyond the end the gap is zero-filled: size 4, position 10 and 2 bytes give
        // size 12.
        if (end > file->data.size())
            file->data.resize(end);
        std::memcpy(file->data.data() + file->position, buffer, static_cast<size_t>(size));
        file->position = end;
        return size;
    }
    static toff_t seek(thandle_t handle, toff_t offset, int whence)
    {
        auto *file = static_cast<MemoryFile *>(handle);
        if (whence == SEEK_CUR)
            offset += file->position;
        else if (whence == SEEK_END)
            offset += file->data.size();
        file->position = offset;
        return offset;
    }
    // The bytes stay in data after closing, for a later open to read.
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t handle) { return static_cast<MemoryFile *>(handle)->data.size(); }
    static int map(thandle_t, void **, toff_t *) { return 0; }
    static void unmap(thandle_t, void *, toff_t) {}

    TIFF *open(const char *mode)
    {
        // Rewinds but keeps data, so a file just written can be opened again for reading.
        position = 0;
        return TIFFClientOpen("memory", mode, this, read, write, seek, close, size, map, unmap);
    }
};
