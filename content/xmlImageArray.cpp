/*
 * Scans the held images with sameImage before appending, so the earliest of several equal images
 * is the one that stays.
 */
#include "content/xmlImageArray.h"

#include "content/ImageDescription.h"

bool addImage(xmlImageArray &images, std::unique_ptr<xmlImage> image)
{
    if (image == nullptr)
        return false;
    for (int32_t i = 0; i < images.count(); ++i) {
        const xmlImage *held = images.at(i);
        if (held != nullptr && sameImage(*held, *image))
            return false;
    }
    images.add(image.release());
    return true;
}
