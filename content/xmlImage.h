// xmlImage: one image XObject as a page draws it: what it is (resource name,
// colour, bits per component, filters, stencil mask, OPI file), where and how
// large it lands on the page, and its effective resolution.
#pragma once

#include "content/xmlColor.h"
#include "pdf/Array.h"

#include <cstdint>
#include <memory>
#include <vector>

class PDFXObject;
class PDFXStream;

class xmlImage
{
  public:
    xmlImage();
    xmlImage(const xmlImage &) = delete;
    xmlImage &operator=(const xmlImage &) = delete;
    ~xmlImage();

    // Appends a filter name unless the same text is already listed.
    void addFilter(const char *filterName);

    // Resource name without its slash, or null.
    std::unique_ptr<char[]> name;
    // Origin of the image's unit square on the page.
    double x = 0.0;
    double y = 0.0;
    // Placed size in points: bottom edge length, and distance of the top edge
    // from the bottom edge.
    double width = 0.0;
    double height = 0.0;
    // Image columns per inch of width, rows per inch of height.
    double hres = 0.0;
    double vres = 0.0;
    double hscale = 1.0;
    double vscale = 1.0;
    // Shear angle and rotation of the bottom edge (-90..90), degrees.
    double skew = 0.0;
    double rotate = 0.0;
    // Visible fraction of the placed image.
    double crop = 0.0;
    int32_t bitsPerComponent = 0;
    // Flatness in force under a clipping path with segments, -1 when none.
    double flatness = -1.0;
    // The sample colour space; for a stencil mask the fill colour it paints with.
    xmlColor color;
    // Distinct filter names without their slash, in order of first appearance.
    // The texts are new[] buffers that this image frees itself (ownsItems is
    // 0, because Array frees with plain delete).
    Array<char *> filters;
    // The file named by the OPI dictionary, or null.
    std::unique_ptr<char[]> opi;
    // The image XObject: lent by the document, or ownedStream for an inline
    // image, whose dictionary and data exist only in this record.
    PDFXStream *stream = nullptr;
    std::unique_ptr<PDFXStream> ownedStream;
    bool imageMask = false;
    // The sample grid: /Width and /Height of the image dictionary (0 when
    // absent or not numbers), whatever the placement.
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    // The /Decode array's numbers, empty when the dictionary has none (or an
    // array that is not all numbers).
    std::vector<double> decode;
    // The /ColorSpace value, resolved (null when absent); lent by the
    // document. An inline image's space named from the resources is the
    // resource's value.
    PDFXObject *colorSpace = nullptr;
    // The dictionary names a /Mask or an /SMask (or /SMaskInData is non-zero).
    bool hasMask = false;
    // /SMaskInData: 0 (or absent), 1 when the opacity in the JPEG 2000 data is
    // the image's soft mask, 2 when its colours are also premultiplied by it.
    uint8_t smaskInData = 0;
};
