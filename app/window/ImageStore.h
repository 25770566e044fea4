// ImageStore: the images the window lists, without holding them all at full
// size. An image of the open document is known by its page and its place in
// the page's list and is decoded again when it is needed; a bounded cache
// keeps the bitmaps used last. Images handed over as bitmaps are held.
#pragma once

#include "filters/Bitmap.h"

#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

class pdfDocument;

class ImageStore
{
  public:
    // Enough for a few large scans; the viewer's own copies come on top.
    static constexpr uint64_t defaultCacheBytes = uint64_t(96) << 20;

    explicit ImageStore(uint64_t cacheBytes = defaultCacheBytes);
    ~ImageStore();
    ImageStore(const ImageStore &) = delete;
    ImageStore &operator=(const ImageStore &) = delete;

    // Forgets every image and the document.
    void clear();
    // The document the located images come from (taken over); clears first.
    void setDocument(std::unique_ptr<pdfDocument> document);
    pdfDocument *document() const { return document_.get(); }

    // Adds an image of the document; returns its entry.
    int addLocated(int page, int image);
    // Adds an image held for the store's life (may be null: an entry without image).
    int addHeld(std::shared_ptr<const Bitmap> bitmap);
    int count() const { return static_cast<int>(entries.size()); }

    // Keeps bitmap as entry's image while it fits in the cache beside what the
    // cache holds; nothing is pushed out for it.
    void offer(int entry, std::shared_ptr<const Bitmap> bitmap);
    // Entry's image: held, cached, or decoded again (and cached, pushing out
    // the images used longest ago). Null when there is none or it cannot be
    // decoded.
    std::shared_ptr<const Bitmap> bitmap(int entry);

    uint64_t cachedBytes() const { return cached; }
    int cachedCount() const { return static_cast<int>(recent.size()); }

    // The memory a bitmap takes.
    static uint64_t bytesOf(const Bitmap &bitmap);

  private:
    struct Entry {
        int page = -1; // -1 for a held image
        int image = -1;
        std::shared_ptr<const Bitmap> held;
    };

    std::shared_ptr<const Bitmap> decode(const Entry &entry);
    void insert(int entry, std::shared_ptr<const Bitmap> bitmap);
    void trimTo(uint64_t bytes);

    uint64_t limit;
    uint64_t cached = 0;
    std::unique_ptr<pdfDocument> document_;
    std::vector<Entry> entries;
    std::list<std::pair<int, std::shared_ptr<const Bitmap>>> recent; // used last first
};
