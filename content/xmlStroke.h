// xmlStroke: the stroke paint of a painted path or of text: line width and a
// copy of the stroke colour.
#pragma once

#include "content/xmlColor.h"

class xmlStroke
{
  public:
    xmlStroke() = default;
    xmlStroke(double lineWidth, const xmlColor &strokeColor) : width(lineWidth), color(strokeColor) {}

    bool equals(const xmlStroke &other) const { return width == other.width && color.equals(other.color); }

    double width = 0.0;
    xmlColor color;
};
