// ImageDescription: describing an image XObject at the moment it is drawn, and
// the equality by which a page's image list keeps each image once.
#pragma once

#include <memory>

class PDFXFile;
class PDFXStream;
class xmlColor;
class xmlImage;

// A new description of the image stream drawn under ctm (six values) with the
// resource name name (with its slash). fillColor is the colour a stencil mask
// paints with. A degenerate placement (bottom edge or area of length 0) gets
// size, resolution and rotation 0 instead of the infinities and NaNs its
// formulas would give.
std::unique_ptr<xmlImage> describeImage(PDFXFile *file, PDFXStream *stream, const char *name,
                                        const double *ctm, const xmlColor &fillColor);

// Same resource name, placed size, resolution, scale, skew, rotation, colour,
// filters, OPI file and image stream. Position, crop, bits, flatness and mask
// flag are not compared, so one XObject drawn at several places counts once.
bool sameImage(const xmlImage &first, const xmlImage &second);
