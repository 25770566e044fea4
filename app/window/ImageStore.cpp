/*
 * Gives out bitmaps by entry number, an index into entries that stays valid until clear(). A held
 * entry returns its own bitmap; a located one is looked up in recent and, if missing there,
 * decoded from the document and put at the front. The counter cached must match the sum of bytesOf
 * over recent, so insert and trimTo change both together.
 */
#include "app/window/ImageStore.h"

#include "app/window/ImageDecoding.h"
#include "extract/pdfDocument.h"
#include "extract/pdfImage.h"
#include "extract/pdfPage.h"

#include <algorithm>

ImageStore::ImageStore(uint64_t cacheBytes) : limit(cacheBytes) {}

ImageStore::~ImageStore() = default;

void ImageStore::clear()
{
    recent.clear();
    cached = 0;
    entries.clear();
    document_.reset();
}

void ImageStore::setDocument(std::unique_ptr<pdfDocument> document)
{
    // Located entries name places in the old document and would mean other images in the new one.
    clear();
    document_ = std::move(document);
}

int ImageStore::addLocated(int page, int image)
{
    entries.push_back({page, image, nullptr});
    return count() - 1;
}

int ImageStore::addHeld(std::shared_ptr<const Bitmap> bitmap)
{
    // Page -1 marks the entry as held, so bitmap() returns even a null one without trying to
    // decode it.
    entries.push_back({-1, -1, std::move(bitmap)});
    return count() - 1;
}

uint64_t ImageStore::bytesOf(const Bitmap &bitmap)
{
    return bitmap.pixels.size() + bitmap.alpha.size() + bitmap.colours.size() * sizeof(RgbQuad) +
           bitmap.iccProfile.size();
}

void ImageStore::offer(int entry, std::shared_ptr<const Bitmap> bitmap)
{
    if (entry < 0 || entry >= count() || bitmap == nullptr || entries[static_cast<size_t>(entry)].held)
        return;
    // Unlike bitmap(), this does not trim: with a limit of 96 MB and 80 MB cached, a bitmap of 20
    // MB is simply not kept.
    if (cached + bytesOf(*bitmap) <= limit)
        insert(entry, std::move(bitmap));
}

std::shared_ptr<const Bitmap> ImageStore::bitmap(int entry)
{
    if (entry < 0 || entry >= count())
        return nullptr;
    const Entry &found = entries[static_cast<size_t>(entry)];
    if (found.page < 0)
        return found.held;
    const auto hit =
        std::find_if(recent.begin(), recent.end(), [entry](const auto &item) { return item.first == entry; });
    if (hit != recent.end()) {
        // splice moves the node without copying it, so hit stays valid for the return below.
        recent.splice(recent.begin(), recent, hit);
        return hit->second;
    }
    std::shared_ptr<const Bitmap> decoded = decode(found);
    // Room is made before inserting: with a limit of 96 MB, a bitmap of 40 MB trims the rest to 56
    // MB. One larger than the limit empties the cache and then stands alone in it, with cached
    // above the limit until a later trim. A failed decode is not remembered, so the next call
    // tries again.
    if (decoded != nullptr) {
        // The image asked for is kept even when it alone is over the limit.
        trimTo(limit > bytesOf(*decoded) ? limit - bytesOf(*decoded) : 0);
        insert(entry, decoded);
    }
    return decoded;
}

std::shared_ptr<const Bitmap> ImageStore::decode(const Entry &entry)
{
    if (document_ == nullptr)
        return nullptr;
    pdfPage *page = document_->getPage(entry.page);
    if (page == nullptr)
        return nullptr;
    std::shared_ptr<const Bitmap> result;
    if (pdfImage *image = page->getImage(entry.image))
        result = decodeImage(*image).bitmap;
    // Released only after the conversion, since the image was obtained from this page.
    page->release();
    return result;
}

void ImageStore::insert(int entry, std::shared_ptr<const Bitmap> bitmap)
{
    cached += bytesOf(*bitmap);
    recent.emplace_front(entry, std::move(bitmap));
}

void ImageStore::trimTo(uint64_t bytes)
{
    while (cached > bytes && !recent.empty()) {
        // Counted off before pop_back, which may free the bitmap. A caller that still shares it
        // keeps it alive, though the cache no longer counts it.
        cached -= bytesOf(*recent.back().second);
        recent.pop_back();
    }
}
