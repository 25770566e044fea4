/*
 * Turns the records of a page into XML, handing it to an InspectWriter piece by piece. The larger
 * elements are built from the smaller ones: text writes its font, fill and stroke, and both paints
 * end in writeColor. An opening tag is left unclosed while its attributes are added, so every
 * attribute has to be written before the ">" or "/>". No function here checks for a stop, because
 * the writer itself drops fragments after one.
 */
#include "inspect/ElementWriters.h"

#include "content/ColorSpaceKind.h"
#include "content/xmlArt.h"
#include "content/xmlColor.h"
#include "content/xmlFill.h"
#include "content/xmlFont.h"
#include "content/xmlImage.h"
#include "content/xmlStroke.h"
#include "content/xmlText.h"
#include "inspect/InspectWriter.h"
#include "inspect/ReportNumber.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace
{

// Strings and string views cannot be built from a null pointer, so a missing text becomes an empty
// attribute value instead.
const char *orEmpty(const char *text)
{
    return text != nullptr ? text : "";
}

// The first count values of a colour (never more than it holds).
int32_t heldCount(int32_t count)
{
    // A negative count becomes 0 and gives an empty list.
    return std::clamp(count, int32_t{0}, xmlColor::maxComponents);
}

const char *boolText(bool value)
{
    return value ? "TRUE" : "FALSE";
}

// A position or angle of -0 (from a page or placement turned upside down)
// reads as 0.
double unsignedZero(double value)
{
    // Adding 0.0 turns -0.0 into +0.0 and leaves other values as they are; "%g" would print the
    // negative zero as "-0".
    return value + 0.0;
}

} // namespace

void writeColor(InspectWriter &writer, const xmlColor &color)
{
    if (color.kind == COLORSPACE_NONE)
        return;
    const bool separation = color.kind == COLORSPACE_SEPARATION;
    const bool alternate = color.alternateKind != COLORSPACE_NONE;
    std::string space = kindName(color.kind);
    // The part after the comma is the colorant's name for a Separation and the alternate space's
    // kind for any other colour. A Separation therefore reports its alternate kind in "as" further
    // down, together with the alternate values.
    if (alternate) {
        space += ',';
        space += separation ? orEmpty(color.separationName.get()) : kindName(color.alternateKind);
    }
    writer.write("<color");
    writer.writeAttribute("name", orEmpty(color.name.get()));
    writer.writeAttribute("space", space);
    writer.writeNumberListAttribute("value", color.values, heldCount(color.componentCount));
    if (separation && alternate) {
        writer.writeAttribute("as", kindName(color.alternateKind));
        writer.writeNumberListAttribute("av", color.alternateValues,
                                        heldCount(color.alternateComponentCount));
    }
    writer.write("/>");
}

void writeFill(InspectWriter &writer, const xmlFill &fill)
{
    writer.write("<fill>");
    // The fill is passed as a colour itself, while a stroke holds its colour in a member. A colour
    // without a space writes nothing, which leaves an empty fill element.
    writeColor(writer, fill);
    writer.write("</fill>");
}

void writeStroke(InspectWriter &writer, const xmlStroke &stroke)
{
    writer.write("<stroke");
    writer.writeNumberAttribute("width", stroke.width);
    writer.write(">");
    writeColor(writer, stroke.color);
    writer.write("</stroke>");
}

void writeFont(InspectWriter &writer, const xmlFont &font)
{
    writer.write("<font");
    writer.writeAttribute("name", orEmpty(font.name.get()));
    writer.writeAttribute("type", orEmpty(font.type.get()));
    writer.writeAttribute("embedded", boolText(font.embedded));
    writer.write("/>");
}

void writeText(InspectWriter &writer, const xmlText &text)
{
    writer.write("<text");
    writer.writeNumberAttribute("size", text.size);
    if (text.style != nullptr)
        writer.writeAttribute("style", text.style.get());
    writer.write(">");
    if (text.font != nullptr)
        writeFont(writer, *text.font);
    if (text.fill != nullptr)
        writeFill(writer, *text.fill);
    if (text.stroke != nullptr)
        writeStroke(writer, *text.stroke);
    writer.write("</text>");
}

void writeArt(InspectWriter &writer, const xmlArt &art)
{
    writer.write("<art>");
    // Stroke comes before fill here, the reverse of the order in writeText.
    if (art.stroke != nullptr)
        writeStroke(writer, *art.stroke);
    if (art.fill != nullptr)
        writeFill(writer, *art.fill);
    writer.write("</art>");
}

void writeImage(InspectWriter &writer, const xmlImage &image)
{
    writer.write("<image");
    writer.writeAttribute("name", orEmpty(image.name.get()));
    const double location[2] = {unsignedZero(image.x), unsignedZero(image.y)};
    writer.writeNumberListAttribute("loc", location, 2);
    // The order of this table is the order of the attributes in the report.
    const struct {
        const char *name;
        double value;
    } measures[] = {
        {"width", image.width}, {"height", image.height}, {"hres", image.hres},
        {"vres", image.vres},   {"hscale", image.hscale}, {"vscale", image.vscale},
        {"skew", image.skew},   {"rotate", image.rotate}, {"crop", image.crop},
    };
    for (const auto &measure : measures)
        writer.writeNumberAttribute(measure.name, unsignedZero(measure.value));
    writer.writeAttribute("colorspace", image.color.spaceText());
    // The profile name is never known: the attribute only marks an ICC space.
    if (image.color.kind == COLORSPACE_ICCBASED)
        writer.writeAttribute("cpn", "");
    if (image.filters.count() > 0) {
        std::string filters;
        for (int32_t i = 0; i < image.filters.count(); ++i) {
            if (i > 0)
                filters += ',';
            // A null entry still takes its place in the list, as an empty item between commas.
            filters += orEmpty(image.filters.at(i));
        }
        writer.writeAttribute("filter", filters);
    }
    if (image.opi != nullptr)
        writer.writeAttribute("opi", image.opi.get());
    // Zero bits per component leaves the attribute out.
    if (image.bitsPerComponent != 0)
        writer.writeAttribute("b", formatInteger(image.bitsPerComponent));
    // A negative flatness is reported as "N/A"; zero is a real value and is printed as a number.
    if (image.flatness >= 0.0)
        writer.writeNumberAttribute("flatness", image.flatness);
    else
        writer.writeAttribute("flatness", "N/A");
    writer.write(">");
    // The colorspace attribute is written for every image, but only a Separation image also gets a
    // colour element with its values.
    if (image.color.kind == COLORSPACE_SEPARATION)
        writeColor(writer, image.color);
    writer.write("</image>");
}
