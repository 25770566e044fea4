/*
 * Builds a converter from a PDF colour space value and then turns one sample's component values at
 * a time into gray or RGB bytes. parse calls itself for alternate and base spaces, so a Tint or
 * Indexed converter owns the converter that finishes its work, and convert passes the intermediate
 * values on to it. The file and tint transform are kept as plain pointers, so both must outlive
 * the converter. convert fills a cache of tint results as it goes, which is why it is not const.
 */
#include "content/ColorConverter.h"

#include "content/ColorSpaceKind.h"
#include "content/Function.h"
#include "content/PdfValue.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXObject.h"
#include "pdf/PDFXStream.h"
#include "pdf/PDFXString.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Alternate and base spaces nest at most this deep, so that a space that
// names itself ends.
constexpr int maxDepth = 8;
// Distinct tint inputs remembered per converter; an image with more keeps
// evaluating the transform for the others.
constexpr size_t maxCachedTints = size_t(1) << 16;
// DeviceN spaces name at most this many colorants.
constexpr int maxColorants = 32;

// The test is written as a negation so that NaN gives 0 as well; value <= 0.0 would let it through
// to lround. A half rounds away from zero: 0.5 becomes 127.5 and then 128.
uint8_t toByte(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 1.0)
        return 255;
    return static_cast<uint8_t>(std::lround(value * 255.0));
}

// Works on bytes that are already rounded, widened to unsigned so the sum cannot wrap. Ink 100
// with black 50 gives 255 - 150 = 105; ink 200 with black 100 sums to 300, is held at 255 and
// gives 0.
uint8_t subtract(uint8_t ink, uint8_t black)
{
    const unsigned sum = unsigned{ink} + black;
    return static_cast<uint8_t>(255 - (sum > 255 ? 255 : sum));
}

// A space is either a bare name or an array with its family name first. Anything else gives null,
// which isOneOf answers with false, so parse runs through to its final null.
const char *familyName(PDFXFile *file, PDFXObject *space)
{
    if (space != nullptr && space->type == PDFX_NAME)
        return space->getName();
    const PDFXObject *first = arrayEntry(file, asArray(space), 0);
    return first != nullptr && first->type == PDFX_NAME ? first->getName() : nullptr;
}

// strcmp may not be given null, so a space without a family name is answered before the
// comparison.
bool isOneOf(const char *name, std::initializer_list<const char *> names)
{
    if (name == nullptr)
        return false;
    return std::any_of(names.begin(), names.end(), [&](const char *n) { return std::strcmp(name, n) == 0; });
}

// The bytes of a string or stream value; false for anything else.
bool valueBytes(PDFXObject *value, std::vector<uint8_t> &bytes)
{
    if (value != nullptr && value->type == PDFX_STRING) {
        auto *string = static_cast<PDFXString *>(value);
        const char *text = string->getString();
        if (text == nullptr)
            return false;
        // Takes the stored length instead of stopping at a zero byte, because lookup tables hold
        // zeros as ordinary levels. When the function returns false the vector keeps its old
        // contents, so the callers clear it themselves.
        bytes.assign(text, text + string->length);
        return true;
    }
    PDFXStream *stream = asStream(value);
    if (stream == nullptr)
        return false;
    const unsigned char *data = stream->getDecodedData();
    const size_t length = stream->getDecodedLength();
    if (data == nullptr)
        return false;
    // This is a copy, so parse can release the stream's decoded data afterwards and still keep the
    // profile.
    bytes.assign(data, data + length);
    return true;
}

// sRGB's transfer curve on a linear value.
double srgbEncode(double linear)
{
    // The straight piece near zero and the power curve meet here: both give about 0.04045 at
    // 0.0031308.
    if (linear <= 0.0031308)
        return 12.92 * linear;
    return 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

// The inverse of the CIE Lab companding function: a cube above 6/29 and a straight line below it.
// Both give about 0.008856 at 6/29, so there is no step. Below 4/29 the line turns negative, which
// convert clamps after the matrix.
double labInverse(double t)
{
    constexpr double delta = 6.0 / 29.0;
    return t > delta ? t * t * t : 3.0 * delta * delta * (t - 4.0 / 29.0);
}

} // namespace

ColorConverter::~ColorConverter() = default;

std::unique_ptr<ColorConverter> ColorConverter::create(PDFXFile *file, PDFXObject *space)
{
    return parse(file, space, 0);
}

// Calibrated gray and RGB get the same converters as the device spaces. ICCBased calls the
// function again with the device kind of 1, 3 or 4 components, passing 0 because those kinds
// ignore the count; a count of 2 gives null.
std::unique_ptr<ColorConverter> ColorConverter::forKind(uint8_t kind, int32_t components)
{
    switch (kind) {
    case COLORSPACE_DEVICEGRAY:
    case COLORSPACE_CALGRAY:
        return std::unique_ptr<ColorConverter>(new ColorConverter(Family::Gray, 1));
    case COLORSPACE_DEVICERGB:
    case COLORSPACE_CALRGB:
        return std::unique_ptr<ColorConverter>(new ColorConverter(Family::Rgb, 3));
    case COLORSPACE_DEVICECMYK:
        return std::unique_ptr<ColorConverter>(new ColorConverter(Family::Cmyk, 4));
    case COLORSPACE_LAB:
        return std::unique_ptr<ColorConverter>(new ColorConverter(Family::Lab, 3));
    case COLORSPACE_ICCBASED:
        if (components == 1 || components == 3 || components == 4)
            return forKind(components == 1   ? COLORSPACE_DEVICEGRAY
                           : components == 3 ? COLORSPACE_DEVICERGB
                                             : COLORSPACE_DEVICECMYK,
                           0);
        return nullptr;
    default:
        return nullptr;
    }
}

// Depths 0 to 8 are parsed and depth 9 gives null. A null from an alternate or base makes the
// space around it null too, so a space that refers to itself is refused as a whole instead of
// being half built.
std::unique_ptr<ColorConverter> ColorConverter::parse(PDFXFile *file, PDFXObject *space, int depth)
{
    if (depth > maxDepth)
        return nullptr;
    space = resolveValue(file, space);
    const PDFXArray *array = asArray(space);
    const char *name = familyName(file, space);
    if (isOneOf(name, {"/DeviceGray", "/G", "/CalGray"}))
        return forKind(COLORSPACE_DEVICEGRAY, 0);
    if (isOneOf(name, {"/DeviceRGB", "/RGB", "/CalRGB"}))
        return forKind(COLORSPACE_DEVICERGB, 0);
    if (isOneOf(name, {"/DeviceCMYK", "/CMYK"}))
        return forKind(COLORSPACE_DEVICECMYK, 0);

    if (isOneOf(name, {"/Lab"})) {
        std::unique_ptr<ColorConverter> lab = forKind(COLORSPACE_LAB, 0);
        PDFXObject *params = arrayEntry(file, array, 1);
        const PDFXArray *range = asArray(lookupResolved(file, params, "/Range"));
        // A /Range with fewer than four entries is ignored as a whole and the default of -100 to
        // 100 stays for both axes.
        if (arrayCount(range) >= 4) {
            for (int i = 0; i < 4; ++i)
                lab->labRange[i] = arrayNumber(file, range, i, lab->labRange[i]);
        }
        return lab;
    }

    if (isOneOf(name, {"/ICCBased"})) {
        PDFXStream *profileStream = asStream(arrayEntry(file, array, 1));
        if (profileStream == nullptr)
            return nullptr;
        double n = 0.0;
        // An absent or unreadable /N becomes 0, for which forKind returns null, so the alternate
        // is tried next.
        const int32_t count = readNumber(file, profileStream->lookup("/N"), n) ? truncateToInt(n) : 0;
        std::unique_ptr<ColorConverter> converted = forKind(COLORSPACE_ICCBASED, count);
        if (converted == nullptr) {
            // No usable /N: the alternate, when it reads as many components.
            PDFXObject *alternate = profileStream->lookup("/Alternate");
            converted = alternate != nullptr ? parse(file, alternate, depth + 1) : nullptr;
            // With no positive /N an alternate of any component count is accepted. With /N 2, an
            // RGB alternate reads three values per sample and is refused, since samples would be
            // split in the wrong places. The bytes of this stream are not attached to the
            // alternate's converter.
            if (converted == nullptr || (count > 0 && converted->inputCount() != count))
                return nullptr;
            return converted;
        }
        // The profile describes the output only where the samples pass
        // unchanged: gray and RGB, not CMYK turned into RGB.
        if (count != 4 && !valueBytes(profileStream, converted->profile))
            converted->profile.clear();
        profileStream->releaseDecodedData();
        return converted;
    }

    const bool separation = isOneOf(name, {"/Separation"});
    if (separation || isOneOf(name, {"/DeviceN"})) {
        int count = 1;
        if (!separation) {
            count = arrayCount(asArray(arrayEntry(file, array, 1)));
            // This limit is what lets convert use fixed arrays of maxColorants values: an
            // alternate or base can itself be a DeviceN space and then needs as many as this.
            if (count <= 0 || count > maxColorants)
                return nullptr;
        }
        std::unique_ptr<ColorConverter> alternate = parse(file, arrayEntry(file, array, 2), depth + 1);
        PDFXObject *transform = arrayEntry(file, array, 3);
        // The transform yields colour components, not table indices, so an Indexed alternate is
        // refused.
        if (alternate == nullptr || alternate->family_ == Family::Indexed || transform == nullptr)
            return nullptr;
        std::unique_ptr<ColorConverter> tint(new ColorConverter(Family::Tint, count));
        tint->file_ = file;
        tint->transform = transform;
        tint->alternate_ = std::move(alternate);
        return tint;
    }

    if (isOneOf(name, {"/Indexed", "/I"})) {
        std::unique_ptr<ColorConverter> base = parse(file, arrayEntry(file, array, 1), depth + 1);
        double top = 0.0;
        if (base == nullptr || base->family_ == Family::Indexed ||
            !readNumber(file, arrayEntry(file, array, 2), top))
            return nullptr;
        std::unique_ptr<ColorConverter> indexed(new ColorConverter(Family::Indexed, 1));
        // Holding the highest index within 0 to 255 bounds the table at 256 entries: a declared
        // 300 becomes 255 and a negative one becomes 0.
        indexed->hival = std::clamp(truncateToInt(top), 0, 255);
        if (!valueBytes(arrayEntry(file, array, 3), indexed->lookupBytes))
            indexed->lookupBytes.clear();
        // One entry has a byte for each base component, so index 255 over RGB needs 256 * 3 = 768
        // bytes. Longer data is cut to that; shorter data stays short and convert reads the absent
        // bytes as 0.
        const size_t needed = static_cast<size_t>(indexed->hival + 1) * static_cast<size_t>(base->inputs);
        if (indexed->lookupBytes.size() > needed)
            indexed->lookupBytes.resize(needed);
        // Must come before the move below, which leaves base null.
        indexed->profile = base->profile;
        indexed->base_ = std::move(base);
        return indexed;
    }
    return nullptr;
}

// Tint and Indexed answer with the count of the space they end in: a Separation over DeviceGray
// writes one byte, one over DeviceCMYK writes three.
int ColorConverter::outputCount() const
{
    switch (family_) {
    case Family::Gray:
        return 1;
    case Family::Tint:
        return alternate_->outputCount();
    case Family::Indexed:
        return base_->outputCount();
    default:
        return 3;
    }
}

// labRange holds low and high in turn for a* and b*, so component 1 reads entry 0 and component 2
// reads entry 2; rangeHigh reads entries 1 and 3. For Lab the component must be 0 to 2.
double ColorConverter::rangeLow(int component) const
{
    if (family_ == Family::Lab && (component == 1 || component == 2))
        return labRange[2 * static_cast<size_t>(component - 1)];
    return 0.0;
}

double ColorConverter::rangeHigh(int component) const
{
    if (family_ == Family::Lab)
        return component == 0 ? 100.0 : labRange[2 * static_cast<size_t>(component - 1) + 1];
    if (family_ == Family::Indexed)
        return hival;
    return 1.0;
}

// values must hold inputCount() numbers and out must have room for outputCount() bytes.
void ColorConverter::convert(const double *values, uint8_t *out)
{
    switch (family_) {
    case Family::Gray:
        out[0] = toByte(values[0]);
        return;
    case Family::Rgb:
        for (int i = 0; i < 3; ++i)
            out[i] = toByte(values[i]);
        return;
    case Family::Cmyk: {
        // The components are rounded to bytes before the subtraction. Cyan 0.2 is 51 and black 0.5
        // is 128, so red becomes 255 - 179 = 76.
        const uint8_t c = toByte(values[0]), m = toByte(values[1]), y = toByte(values[2]),
                      k = toByte(values[3]);
        out[0] = subtract(c, k);
        out[1] = subtract(m, k);
        out[2] = subtract(y, k);
        return;
    }
    case Family::Lab: {
        // CIE L*a*b* to XYZ relative to the space's white point, which is
        // taken to be D65 (scaling the white point onto sRGB's), then sRGB.
        const double fy = (values[0] + 16.0) / 116.0;
        // L* 100 with a* and b* 0 makes all three terms 1, so x, y, z are the white point 0.9505,
        // 1, 1.089; the matrix turns that into about 1 for each channel, giving 255, 255, 255.
        const double fx = fy + values[1] / 500.0;
        const double fz = fy - values[2] / 200.0;
        const double x = labInverse(fx) * 0.9505;
        const double y = labInverse(fy);
        const double z = labInverse(fz) * 1.089;
        const double linear[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                                  0.0557 * x - 0.2040 * y + 1.0570 * z};
        // Lab reaches colours outside sRGB, whose linear values fall below 0 or above 1; each
        // channel is cut before the curve is applied.
        for (int i = 0; i < 3; ++i)
            out[i] = toByte(srgbEncode(std::clamp(linear[i], 0.0, 1.0)));
        return;
    }
    case Family::Tint: {
        const int room = outputCount();
        // The key is the raw bytes of the inputs, so only bit-identical values share an entry; 0.0
        // and -0.0 are stored apart.
        std::string key(reinterpret_cast<const char *>(values), sizeof(double) * static_cast<size_t>(inputs));
        const auto found = tintCache.find(key);
        if (found != tintCache.end()) {
            std::memcpy(out, found->second.data(), static_cast<size_t>(room));
            return;
        }
        // Starting from zero covers a transform that returns fewer outputs than the alternate has
        // components. If it returns none, the alternate converts all zeros: white through
        // DeviceCMYK, black through DeviceRGB.
        double alternateValues[maxColorants] = {};
        double outputs[functionOutputRoom] = {};
        const int count = evaluateFunction(file_, transform, values, inputs, outputs, functionOutputRoom);
        for (int i = 0; i < alternate_->inputs && i < count; ++i)
            alternateValues[i] = outputs[i];
        alternate_->convert(alternateValues, out);
        if (tintCache.size() < maxCachedTints)
            tintCache.emplace(std::move(key), std::vector<uint8_t>(out, out + room));
        return;
    }
    case Family::Indexed: {
        const double rounded = std::nearbyint(values[0]);
        // A negative or NaN value fails the comparison and selects entry 0. The upper limit is
        // applied before the cast, so a huge value never reaches an integer conversion it does not
        // fit.
        const int32_t index = rounded > 0 ? static_cast<int32_t>(std::min<double>(rounded, hival)) : 0;
        double baseValues[maxColorants] = {};
        const int n = base_->inputs;
        for (int i = 0; i < n; ++i) {
            // Entries lie one after another with their components together: index 2 over RGB reads
            // bytes 6, 7 and 8.
            const size_t at = static_cast<size_t>(index) * static_cast<size_t>(n) + static_cast<size_t>(i);
            const double level = at < lookupBytes.size() ? lookupBytes[at] / 255.0 : 0.0;
            // A table byte spans the base component's whole range. For Lab's a* over -100 to 100,
            // byte 128 gives -100 + 128 / 255 * 200, about 0.39.
            baseValues[i] = base_->rangeLow(i) + level * (base_->rangeHigh(i) - base_->rangeLow(i));
        }
        base_->convert(baseValues, out);
        return;
    }
    }
}
