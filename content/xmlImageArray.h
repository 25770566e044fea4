// xmlImageArray: a page's images, each distinct image once, in the order in
// which they were first drawn. Owns its images.
#pragma once

#include "content/xmlImage.h"
#include "pdf/Array.h"

#include <memory>

class xmlImageArray : public Array<xmlImage *>
{
};

// Appends image unless an equal one (sameImage) is already listed; returns
// whether it was kept. A dropped image is destroyed.
bool addImage(xmlImageArray &images, std::unique_ptr<xmlImage> image);
