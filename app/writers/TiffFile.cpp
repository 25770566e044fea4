/*
 * Lets libtiff do its I/O on a stdio file that someone else owns. The FILE pointer travels as
 * libtiff's client handle, and each callback casts it back and forwards to stdio.
 */
#include "app/writers/TiffFile.h"

#include <sys/stat.h>

namespace
{

tsize_t readProc(thandle_t handle, tdata_t data, tsize_t size)
{
    return static_cast<tsize_t>(
        std::fread(data, 1, static_cast<size_t>(size), static_cast<std::FILE *>(handle)));
}

tsize_t writeProc(thandle_t handle, tdata_t data, tsize_t size)
{
    return static_cast<tsize_t>(
        std::fwrite(data, 1, static_cast<size_t>(size), static_cast<std::FILE *>(handle)));
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<std::FILE *>(handle);
    if (fseeko(file, static_cast<off_t>(offset), whence) != 0)
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(ftello(file));
}

int closeProc(thandle_t handle)
{
    // Only flushes: the caller owns the file and still needs it open after TIFFClose.
    return std::fflush(static_cast<std::FILE *>(handle)) == 0 ? 0 : -1;
}

toff_t sizeProc(thandle_t handle)
{
    auto *file = static_cast<std::FILE *>(handle);
    // Bytes still in the stdio buffer are not in st_size, so they go out first.
    std::fflush(file);
    struct stat status {
    };
    if (fstat(fileno(file), &status) != 0)
        return 0;
    return static_cast<toff_t>(status.st_size);
}

int mapProc(thandle_t, tdata_t *, toff_t *)
{
    // Zero means no memory mapping, so libtiff uses readProc instead.
    return 0;
}
void unmapProc(thandle_t, tdata_t, toff_t) {}

int quietHandler(TIFF *, void *, const char *, const char *, va_list)
{
    // Nonzero marks the message as handled, which keeps libtiff from passing it on to its global
    // handler.
    return 1;
}

} // namespace

TiffHandle openTiffForWriting(std::FILE *file)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
    TiffHandle tif(TIFFClientOpenExt("image", "w", static_cast<thandle_t>(file), readProc, writeProc,
                                     seekProc, closeProc, sizeProc, mapProc, unmapProc, options));
    // The options are needed only during the open call, so they are freed whether or not it
    // succeeded.
    TIFFOpenOptionsFree(options);
    return tif;
}
