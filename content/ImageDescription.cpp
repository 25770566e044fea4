/*
 * Builds the record of one drawn image from its stream dictionary and the matrix in force, and
 * tells whether two such records stand for the same image. Placement comes from the matrix and the
 * pixel counts; colour, masks, filters, OPI file and decode array come from the dictionary.
 * Several helpers find that dictionary through image.stream, so the stream must be stored in the
 * record before they run. Missing or malformed entries do not stop the description: the fields
 * concerned read as 0 or stay as the new record had them.
 */
#include "content/ImageDescription.h"

#include "content/ColorSpace.h"
#include "content/PdfValue.h"
#include "content/xmlImage.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXStream.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <numbers>
#include <utility>
#include <vector>

namespace
{

constexpr double degreesPerRadian = 180.0 / std::numbers::pi;

// Geometry from a matrix with infinite or NaN entries reads as 0: a NaN would
// make the image equal to every other one.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// There are 72 points to the inch, so 600 pixels across 144 points give 600 * 72 / 144 = 300. An
// extent of 0 gives 0 instead of a division by zero.
double pixelsPerInch(double pixels, double points)
{
    return points != 0.0 ? pixels * 72.0 / points : 0.0;
}

// The matrix maps the unit square to the page: (a, b) is the bottom edge, (c, d) the left edge and
// (e, f) the origin corner. For the matrix 0 100 -50 0 200 300 the determinant is 5000, so the
// width is 100, the height 50, the skew 0 and the rotation 90; 200 pixel columns then give a
// resolution of 144.
void placeImage(xmlImage &image, const double *ctm, double columns, double rows)
{
    const double a = ctm[0];
    const double b = ctm[1];
    const double c = ctm[2];
    const double d = ctm[3];
    const double e = ctm[4];
    const double f = ctm[5];
    const double determinant = a * d - b * c;

    image.x = finiteOrZero(e);
    image.y = finiteOrZero(f);
    // The cleaned value is what the lines below read, so their single test against 0 covers an
    // infinite or NaN edge as well as an edge of length 0.
    image.width = finiteOrZero(std::sqrt(a * a + b * b));
    // Area divided by the bottom edge is the distance between bottom and top edge, not the length
    // of a slanted left edge: with edges (100, 0) and (50, 50) the height is 5000 / 100 = 50.
    image.height = image.width != 0.0 ? finiteOrZero(std::abs(determinant) / image.width) : 0.0;
    // The dot product of the two edges against their cross product gives the lean from a right
    // angle. Edges (100, 0) and (50, 50) give atan2(5000, 5000), which is 45 degrees. A mirrored
    // image has a negative determinant, so an upright one reads as 180.
    image.skew = finiteOrZero(std::atan2(a * c + b * d, determinant) * degreesPerRadian);
    // Rounding can put |b| a hair above the edge length; keep asin defined.
    const double slope = image.width != 0.0 ? std::clamp(b / image.width, -1.0, 1.0) : 0.0;
    // The result lies between -90 and 90 degrees, as asin gives no other angles.
    image.rotate = finiteOrZero(std::asin(slope) * degreesPerRadian);
    image.hscale = 1.0;
    image.vscale = 1.0;
    image.hres = finiteOrZero(pixelsPerInch(columns, image.width));
    image.vres = finiteOrZero(pixelsPerInch(rows, image.height));

    // Signed area of the placed parallelogram (shoelace over its corners).
    const double xs[4] = {e, a + e, a + c + e, c + e};
    const double ys[4] = {f, b + f, b + d + f, d + f};
    double twiceArea = 0.0;
    for (int i = 0; i < 4; ++i)
        twiceArea += xs[i] * ys[(i + 1) % 4] - xs[(i + 1) % 4] * ys[i];
    const double area = twiceArea / 2.0;
    // Nothing clips the image, so the whole placed area is visible.
    const double visible = area;
    // The ratio is cut to three decimals. The negative area of a mirrored placement cancels out in
    // it.
    image.crop = area != 0.0 && std::isfinite(area) ? std::trunc(1000.0 * visible / area) * 0.001 : 0.0;
}

double numberEntry(PDFXFile *file, PDFXStream *stream, const char *key)
{
    double value = 0.0;
    if (!readNumber(file, stream->lookup(key), value))
        return 0.0;
    return value;
}

// Accepts a single name or an array of names and records them without the slash, in array order.
// Array entries that are not names themselves are skipped.
void readFilters(PDFXFile *file, xmlImage &image)
{
    PDFXObject *filter = lookupResolved(file, image.stream, "/Filter");
    if (filter == nullptr)
        return;
    if (filter->type == PDFX_NAME) {
        const char *text = filter->getName();
        if (text != nullptr && text[0] == '/')
            ++text;
        image.addFilter(text);
        return;
    }
    PDFXArray *list = asArray(filter);
    if (list == nullptr)
        return;
    for (int32_t i = 0; i < list->items.count(); ++i) {
        const PDFXObject *entry = list->items.at(i);
        if (entry == nullptr || entry->type != PDFX_NAME || entry->getName() == nullptr)
            continue;
        const char *text = entry->getName();
        if (text[0] == '/')
            ++text;
        image.addFilter(text);
    }
}

// The /Decode array when every entry is a number; anything else reads as
// absent, so that the samples keep their default mapping.
void readDecode(PDFXFile *file, xmlImage &image)
{
    const PDFXArray *list = asArray(lookupResolved(file, image.stream, "/Decode"));
    if (list == nullptr)
        return;
    // Collected apart from the record, so that a bad entry halfway through leaves image.decode
    // untouched rather than half filled.
    std::vector<double> values;
    for (int32_t i = 0; i < arrayCount(list); ++i) {
        double value = 0.0;
        if (!readNumber(file, arrayEntry(file, list, i), value) || !std::isfinite(value))
            return;
        values.push_back(value);
    }
    image.decode = std::move(values);
}

// An explicit mask stream, a colour key array, a soft mask stream or a nonzero /SMaskInData
// counts. A name in place of a soft mask does not, and /ImageMask is handled separately by
// describeImage.
bool readsAsMask(PDFXFile *file, PDFXStream *stream)
{
    const PDFXObject *mask = lookupResolved(file, stream, "/Mask");
    if (mask != nullptr && (mask->type == PDFX_STREAM || mask->type == PDFX_ARRAY))
        return true;
    const PDFXObject *softMask = lookupResolved(file, stream, "/SMask");
    if (softMask != nullptr && softMask->type == PDFX_STREAM)
        return true;
    double inData = 0.0;
    return readNumber(file, stream->lookup("/SMaskInData"), inData) && inData != 0.0;
}

// The 2.0 dictionary wins when both versions are present; 1.3 is read only when 2.0 is not a
// dictionary.
void readOpi(PDFXFile *file, xmlImage &image)
{
    PDFXObject *opi = asDictionary(lookupResolved(file, image.stream, "/OPI"));
    if (opi == nullptr)
        return;
    PDFXObject *version = asDictionary(lookupResolved(file, opi, "/2.0"));
    if (version == nullptr)
        version = asDictionary(lookupResolved(file, opi, "/1.3"));
    if (version == nullptr)
        return;
    PDFXObject *fileSpec = version->lookup("/F");
    if (fileSpec == nullptr)
        return;
    const char *text = fileSpec->getText();
    if (text != nullptr)
        image.opi = copyText(text);
}

// Null equals only null, so a missing text differs from an empty one.
bool sameText(const char *first, const char *second)
{
    if (first == nullptr || second == nullptr)
        return first == second;
    return std::strcmp(first, second) == 0;
}

// Neither less nor greater: a pair with a NaN counts as equal.
bool sameNumber(double first, double second)
{
    return !(first < second) && !(first > second);
}

} // namespace

std::unique_ptr<xmlImage> describeImage(PDFXFile *file, PDFXStream *stream, const char *name,
                                        const double *ctm, const xmlColor &fillColor)
{
    auto image = std::make_unique<xmlImage>();
    image->stream = stream;
    if (name != nullptr)
        image->name = copyText(name[0] == '/' ? name + 1 : name);
    // Without a stream the record carries just the name, and ctm is not read.
    if (stream == nullptr)
        return image;

    const double columns = numberEntry(file, stream, "/Width");
    const double rows = numberEntry(file, stream, "/Height");
    placeImage(*image, ctm, columns, rows);
    image->pixelWidth = truncateToInt(columns);
    image->pixelHeight = truncateToInt(rows);

    double bits = 0.0;
    if (readNumber(file, stream->lookup("/BitsPerComponent"), bits))
        image->bitsPerComponent = truncateToInt(bits);

    xmlColor space;
    // parseColorSpace needs a place for this; the record does not keep it.
    PDFXObject *tintTransform = nullptr;
    image->colorSpace = lookupResolved(file, stream, "/ColorSpace");
    parseColorSpace(file, image->colorSpace, nullptr, space, tintTransform);
    image->color = space;

    const PDFXObject *mask = lookupResolved(file, stream, "/ImageMask");
    if (mask != nullptr && mask->type == PDFX_BOOLEAN && static_cast<const PDFXBoolean *>(mask)->value != 0) {
        // A stencil mask has no colours of its own, so the fill colour replaces the one parsed
        // from /ColorSpace.
        image->color = fillColor;
        image->imageMask = true;
    }

    readFilters(file, *image);
    readOpi(file, *image);
    readDecode(file, *image);
    image->hasMask = readsAsMask(file, stream);
    double inData = 0.0;
    if (readNumber(file, lookupResolved(file, stream, "/SMaskInData"), inData) && inData != 0.0)
        image->smaskInData = inData == 2.0 ? 2 : 1;
    return image;
}

bool sameImage(const xmlImage &first, const xmlImage &second)
{
    if (!sameText(first.name.get(), second.name.get()))
        return false;
    // Both arrays must list the same fields in the same order, as they are compared by index.
    // There is no tolerance: widths of 100 and 100.001 make two images.
    const double firstNumbers[] = {first.width,  first.height, first.hres, first.vres,
                                   first.hscale, first.vscale, first.skew, first.rotate};
    const double secondNumbers[] = {second.width,  second.height, second.hres, second.vres,
                                    second.hscale, second.vscale, second.skew, second.rotate};
    for (size_t i = 0; i < std::size(firstNumbers); ++i) {
        if (!sameNumber(firstNumbers[i], secondNumbers[i]))
            return false;
    }
    if (!first.color.equals(second.color))
        return false;
    if (first.filters.count() != second.filters.count())
        return false;
    // The counts are equal here, so i is valid in both lists. The same filters in another order
    // make a different image.
    for (int32_t i = 0; i < first.filters.count(); ++i) {
        if (!sameText(first.filters.at(i), second.filters.at(i)))
            return false;
    }
    if (!sameText(first.opi.get(), second.opi.get()))
        return false;
    // Forms have resources of their own, so two different XObjects can share
    // a resource name, size and colour; both are images of the page.
    return first.stream == second.stream;
}
