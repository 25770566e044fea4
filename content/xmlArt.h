// xmlArt: the paint of one painted path: a stroke, a fill, or both.
#pragma once

#include "content/xmlFill.h"
#include "content/xmlStroke.h"
#include "pdf/Array.h"

#include <memory>

class xmlArt
{
  public:
    // Takes ownership of both; at least one should be present.
    xmlArt(std::unique_ptr<xmlStroke> artStroke, std::unique_ptr<xmlFill> artFill)
        : stroke(std::move(artStroke)), fill(std::move(artFill))
    {
    }

    // Strokes both absent or equal, and fills both absent or equal.
    bool equals(const xmlArt &other) const;

    std::unique_ptr<xmlStroke> stroke;
    std::unique_ptr<xmlFill> fill;
};

// The page's art list; owns its arts.
class xmlArtArray : public Array<xmlArt *>
{
};

// Appends art unless an equal art is already held (compared first to last).
// True when appended (the list owns it); false for a repeat, which is destroyed.
bool addArt(xmlArtArray &arts, std::unique_ptr<xmlArt> art);
