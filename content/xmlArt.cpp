/*
 * Compares the paints of painted paths part by part, and appends a paint to the page's list only
 * after a scan finds no equal entry.
 */
#include "content/xmlArt.h"

#include "content/RecordEquality.h"

bool xmlArt::equals(const xmlArt &other) const
{
    return sameRecord(stroke, other.stroke) && sameRecord(fill, other.fill);
}

bool addArt(xmlArtArray &arts, std::unique_ptr<xmlArt> art)
{
    if (art == nullptr)
        return false;
    for (int32_t i = 0; i < arts.count(); ++i) {
        const xmlArt *held = arts.at(i);
        if (held != nullptr && held->equals(*art))
            return false;
    }
    arts.add(art.release());
    return true;
}
