// xmlFill: the fill paint of a painted path or of text, a copy of the fill colour.
#pragma once

#include "content/xmlColor.h"

class xmlFill : public xmlColor
{
  public:
    xmlFill() = default;
    explicit xmlFill(const xmlColor &color) : xmlColor(color) {}
};
