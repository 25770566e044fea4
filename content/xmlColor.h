// xmlColor: a colour space reduced to its family, its component count, the
// family and count of its alternate (or base) space, up to four component and
// four alternate values, and for an Indexed space its lookup data.
#pragma once

#include "content/ColorSpaceKind.h"

#include <cstdint>
#include <memory>
#include <string>

class PDFXObject;

class xmlColor
{
  public:
    // Values kept per colour. Spaces with more components (DeviceN with five
    // or more colorants, tint transforms with more outputs) keep their first
    // four: componentCount and alternateComponentCount never exceed this.
    static constexpr int32_t maxComponents = 4;

    xmlColor() = default;
    xmlColor(const xmlColor &other);
    xmlColor &operator=(const xmlColor &other);
    ~xmlColor() = default;

    // Sets kind, clears the alternate space. count 0 takes the family's
    // default count; a family without one (other than Pattern) becomes None.
    // Counts are kept within 0..maxComponents.
    void setSpace(uint8_t newKind, int32_t count);
    // Store a copy of text (null clears).
    void setName(const char *text);
    void setSeparationName(const char *text);
    // Copies componentCount values in / out.
    void setValues(const double *newValues);
    void getValues(double *out) const;
    // alternateComponentCount := count (at most maxComponents), then copies that many.
    void setAlternateValues(const double *newValues, int32_t count);

    // Kind, alternate kind, counts and the counted values, compared exactly;
    // names and lookup are not compared.
    bool equals(const xmlColor &other) const;
    // kindName(kind), and ",kindName(alternateKind)" when there is an alternate.
    std::string spaceText() const;

    std::unique_ptr<char[]> name;
    std::unique_ptr<char[]> separationName;
    uint8_t kind = COLORSPACE_NONE;
    uint8_t alternateKind = COLORSPACE_NONE;
    int32_t componentCount = 0;
    int32_t alternateComponentCount = 0;
    double values[maxComponents] = {0, 0, 0, 0};
    double alternateValues[maxComponents] = {0, 0, 0, 0};
    // Indexed: the lookup string or stream of the space; lent by the document.
    PDFXObject *lookup = nullptr;
};

// A copy of text in a new[] buffer, or null for null.
std::unique_ptr<char[]> copyText(const char *text);
