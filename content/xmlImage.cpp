/*
 * Keeps an image's list of distinct filter names and frees their buffers.
 */
#include "content/xmlImage.h"

#include "pdf/PDFXStream.h"

#include <cstring>

xmlImage::xmlImage()
{
    filters.ownsItems = 0;
}

xmlImage::~xmlImage()
{
    for (int32_t i = 0; i < filters.count(); ++i)
        delete[] filters.at(i);
    filters.clear(false);
}

void xmlImage::addFilter(const char *filterName)
{
    if (filterName == nullptr)
        return;
    for (int32_t i = 0; i < filters.count(); ++i) {
        if (std::strcmp(filters.at(i), filterName) == 0)
            return;
    }
    // release() hands the new[] buffer to the list, and the destructor frees it.
    filters.add(copyText(filterName).release());
}
