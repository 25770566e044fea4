/*
 * Stores a colour as a family, counts and two fixed arrays of four values, and copies, fills and
 * compares it. setSpace has to come before setValues and getValues, because componentCount decides
 * how many numbers they move. It also comes before setAlternateValues, whose count it resets to 0.
 * Copies duplicate both names but share the lookup pointer, which a colour does not own.
 */
#include "content/xmlColor.h"

#include <cstring>

namespace
{

// Bounds the counts used as loop limits over the fixed arrays: -1 gives 0, 5 gives 4.
int32_t clampCount(int32_t count)
{
    if (count < 0)
        return 0;
    return count > xmlColor::maxComponents ? xmlColor::maxComponents : count;
}

} // namespace

std::unique_ptr<char[]> copyText(const char *text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    // The extra byte carries the terminating zero across.
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

xmlColor::xmlColor(const xmlColor &other)
    : name(copyText(other.name.get())), separationName(copyText(other.separationName.get())),
      kind(other.kind), alternateKind(other.alternateKind), componentCount(other.componentCount),
      alternateComponentCount(other.alternateComponentCount), lookup(other.lookup)
{
    std::memcpy(values, other.values, sizeof values);
    std::memcpy(alternateValues, other.alternateValues, sizeof alternateValues);
}

xmlColor &xmlColor::operator=(const xmlColor &other)
{
    if (this == &other)
        return *this;
    name = copyText(other.name.get());
    separationName = copyText(other.separationName.get());
    kind = other.kind;
    alternateKind = other.alternateKind;
    componentCount = other.componentCount;
    alternateComponentCount = other.alternateComponentCount;
    std::memcpy(values, other.values, sizeof values);
    std::memcpy(alternateValues, other.alternateValues, sizeof alternateValues);
    lookup = other.lookup;
    return *this;
}

void xmlColor::setSpace(uint8_t newKind, int32_t count)
{
    kind = newKind;
    alternateKind = COLORSPACE_NONE;
    alternateComponentCount = 0;
    if (count != 0) {
        // A negative count also takes this path: it is stored as 0 and the kind stays as given.
        componentCount = clampCount(count);
        return;
    }
    componentCount = defaultComponentCount(newKind);
    if (componentCount == 0 && newKind != COLORSPACE_PATTERN)
        kind = COLORSPACE_NONE;
}

void xmlColor::setName(const char *text)
{
    name = copyText(text);
}

void xmlColor::setSeparationName(const char *text)
{
    separationName = copyText(text);
}

void xmlColor::setValues(const double *newValues)
{
    // componentCount is a public field, so it is clamped again before it limits the copy.
    // newValues must hold at least that many numbers; slots beyond them keep their old contents.
    const int32_t count = clampCount(componentCount);
    for (int32_t i = 0; i < count; ++i)
        values[i] = newValues[i];
}

void xmlColor::getValues(double *out) const
{
    const int32_t count = clampCount(componentCount);
    for (int32_t i = 0; i < count; ++i)
        out[i] = values[i];
}

void xmlColor::setAlternateValues(const double *newValues, int32_t count)
{
    alternateComponentCount = clampCount(count);
    for (int32_t i = 0; i < alternateComponentCount; ++i)
        alternateValues[i] = newValues[i];
}

// Slots past the counts are ignored, so values left over from an earlier, larger space cannot make
// two colours differ.
bool xmlColor::equals(const xmlColor &other) const
{
    if (kind != other.kind || alternateKind != other.alternateKind ||
        componentCount != other.componentCount || alternateComponentCount != other.alternateComponentCount)
        return false;
    const int32_t count = clampCount(componentCount);
    for (int32_t i = 0; i < count; ++i) {
        if (values[i] != other.values[i])
            return false;
    }
    const int32_t alternateCount = clampCount(alternateComponentCount);
    for (int32_t i = 0; i < alternateCount; ++i) {
        if (alternateValues[i] != other.alternateValues[i])
            return false;
    }
    return true;
}

std::string xmlColor::spaceText() const
{
    std::string text = kindName(kind);
    if (alternateKind != COLORSPACE_NONE) {
        text += ',';
        text += kindName(alternateKind);
    }
    return text;
}
