// ElementWriters: the report's elements for the records that the content
// interpreter makes: colours, paints, fonts, text runs, art and images.
#pragma once

class InspectWriter;
class xmlColor;
class xmlFill;
class xmlStroke;
class xmlFont;
class xmlText;
class xmlArt;
class xmlImage;

// <color name space value [as av]/>; nothing for a colour without a space.
void writeColor(InspectWriter &writer, const xmlColor &color);
// <fill>color</fill>
void writeFill(InspectWriter &writer, const xmlFill &fill);
// <stroke width>color</stroke>
void writeStroke(InspectWriter &writer, const xmlStroke &stroke);
// <font name type embedded/>
void writeFont(InspectWriter &writer, const xmlFont &font);
// <text size [style]>font fill stroke</text>, each part when present.
void writeText(InspectWriter &writer, const xmlText &text);
// <art>stroke fill</art>, each part when present.
void writeArt(InspectWriter &writer, const xmlArt &art);
// <image name loc width height hres vres hscale vscale skew rotate crop
// colorspace [cpn] [filter] [opi] [b] flatness>, the colour of a Separation
// image, </image>.
void writeImage(InspectWriter &writer, const xmlImage &image);
