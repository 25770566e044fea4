#include "filters/BitmapRegistry.h"

#include <unordered_map>

namespace
{

struct Registry {
    std::unordered_map<BitmapHandle, std::unique_ptr<Bitmap>> bitmaps;
    BitmapHandle next = 1;
};

Registry &registry()
{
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
    BitmapHandle handle = r.next++;
    while (handle == 0 || r.bitmaps.count(handle) != 0)
        handle = r.next++;
    r.bitmaps.emplace(handle, std::move(bitmap));
    return handle;
}

std::unique_ptr<Bitmap> take(BitmapHandle handle)
{
    Registry &r = registry();
    auto it = r.bitmaps.find(handle);
    if (it == r.bitmaps.end())
        return nullptr;
    std::unique_ptr<Bitmap> bitmap = std::move(it->second);
    r.bitmaps.erase(it);
    return bitmap;
}

void release(BitmapHandle handle)
{
    registry().bitmaps.erase(handle);
}

Bitmap *find(BitmapHandle handle)
{
    Registry &r = registry();
    auto it = r.bitmaps.find(handle);
    return it == r.bitmaps.end() ? nullptr : it->second.get();
}

size_t liveCount()
{
    return registry().bitmaps.size();
}

} // namespace BitmapRegistry
