#include "inspect/Inspect.h"

#include "filters/FilterDecoder.h"
#include "inspect/DocumentWriter.h"
#include "inspect/InspectWriter.h"
#include "pdf/PDFXFile.h"

#include <memory>
#include <mutex>

namespace
{

// The PDF reader and the page analysis are used from one thread at a time,
// so reports run one after another. The lock is recursive so that a callback
// may start a report of its own.
std::recursive_mutex &reportLock()
{
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
InspectWithPassword(const char *path, const char *password, InspectCallback callback, void *userData)
{
    try {
        const std::lock_guard<std::recursive_mutex> guard(reportLock());
        auto file = std::make_unique<PDFXFile>();
        file->decoder = &FilterDecoder::standard();
        if (password != nullptr)
            file->password = password;
        const int opened = file->open(path);
        if (opened != 0)
            return opened;
        if (callback == nullptr)
            return -1;
        InspectWriter writer(callback, userData);
        writeDocument(writer, *file);
        return writer.result();
    } catch (...) {
        // Out of memory, or an exception thrown by the caller's callback: it
        // cannot cross the C interface.
        return -1;
    }
}

extern "C" __attribute__((visibility("default"))) int Inspect(const char *path, InspectCallback callback,
                                                              void *userData)
{
    return InspectWithPassword(path, nullptr, callback, userData);
}

// The same function with a leading underscore, the name some callers look up.
// The leading underscore is the point, so the reserved-identifier check is off here.
extern "C" __attribute__((visibility("default"), alias("Inspect"))) int
_Inspect(const char *path, InspectCallback callback, void *userData); // NOLINT(bugprone-reserved-identifier)
