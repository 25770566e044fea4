/*
 * Keeps decoded bitmaps in one process-wide map from which they are lent, handed over or destroyed
 * by handle, each operation locking the map for its own duration.
 */
#include "filters/BitmapRegistry.h"

#include <mutex>
#include <unordered_map>

namespace
{

// Guarded by its mutex: images are decoded on several threads at once.
struct Registry {
    std::mutex mutex;
    std::unordered_map<BitmapHandle, std::unique_ptr<Bitmap>> bitmaps;
    BitmapHandle next = 1;
};

Registry &registry()
{
    // Built on the first call; C++ makes that initialisation happen once even when several threads
    // arrive together.
    static Registry instance;
    return instance;
}

} // namespace

namespace BitmapRegistry
{

BitmapHandle adopt(std::unique_ptr<Bitmap> bitmap)
{
    if (bitmap == nullptr)
        return 0;
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    BitmapHandle handle = r.next++;
    // The counter wraps to 0 after 2^32 - 1, so 0 and handles still in the map are passed over.
    while (handle == 0 || r.bitmaps.count(handle) != 0)
        handle = r.next++;
    r.bitmaps.emplace(handle, std::move(bitmap));
    return handle;
}

std::unique_ptr<Bitmap> take(BitmapHandle handle)
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.bitmaps.find(handle);
    if (it == r.bitmaps.end())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the bitmap with its entry.
    std::unique_ptr<Bitmap> bitmap = std::move(it->second);
    r.bitmaps.erase(it);
    return bitmap;
}

void release(BitmapHandle handle)
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.bitmaps.erase(handle);
}

// The pointer lasts until the handle is taken or released; the lock covers only the lookup.
Bitmap *find(BitmapHandle handle)
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.bitmaps.find(handle);
    return it == r.bitmaps.end() ? nullptr : it->second.get();
}

size_t liveCount()
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    return r.bitmaps.size();
}

} // namespace BitmapRegistry
