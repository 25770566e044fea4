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

// D65, sRGB's white, and CIE XYZ relative to it to linear sRGB.
constexpr double d65White[3] = {0.9505, 1.0, 1.089};
constexpr double xyzToSrgb[9] = {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570};
// The Bradford cone responses and their inverse, for moving colours from one
// white point to another.
constexpr double bradford[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
constexpr double bradfordInverse[9] = {0.9869929, -0.1470543, 0.1599627, 0.4323053, 0.5183603,
                                       0.0492912, -0.0085287, 0.0400428, 0.9684867};

void multiply(const double *matrix, const double *in, double *out)
{
    for (size_t r = 0; r < 3; ++r)
        out[r] = matrix[3 * r] * in[0] + matrix[3 * r + 1] * in[1] + matrix[3 * r + 2] * in[2];
}

// The largest magnitude a white point coordinate or an entry of a primaries
// matrix takes, and the largest gamma, in colorimetric data. Beyond them a
// value is not one.
constexpr double largestCieValue = 2.0;
constexpr double largestGamma = 10.0;

// What a CIE parameter array holds: absent (or not count finite numbers),
// usable numbers, or numbers beyond what the parameter can be.
enum class CieNumbers { Absent, Usable, Implausible };

CieNumbers readCieNumbers(PDFXFile *file, const PDFXArray *array, int count, double largest, double *out)
{
    if (arrayCount(array) < count)
        return CieNumbers::Absent;
    std::vector<double> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        values[static_cast<size_t>(i)] = arrayNumber(file, array, i, std::nan(""));
        if (!std::isfinite(values[static_cast<size_t>(i)]))
            return CieNumbers::Absent;
    }
    if (std::any_of(values.begin(), values.end(), [&](double v) { return std::fabs(v) > largest; }))
        return CieNumbers::Implausible;
    std::copy(values.begin(), values.end(), out);
    return CieNumbers::Usable;
}

// The inverse of the CIE Lab companding function: a cube above 6/29 and a straight line below it.
// Both give about 0.008856 at 6/29, so there is no step. Below 4/29 the line turns negative, which
// convert clamps after the matrix.
double labInverse(double t)
{
    constexpr double delta = 6.0 / 29.0;
    return t > delta ? t * t * t : 3.0 * delta * delta * (t - 4.0 / 29.0);
}

double gammaOrOne(double value)
{
    return std::isfinite(value) && value > 0.0 ? value : 1.0;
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

std::unique_ptr<ColorConverter> ColorConverter::parse(PDFXFile *file, PDFXObject *space, int depth)
{
    if (depth > maxDepth)
        return nullptr;
    space = resolveValue(file, space);
    const PDFXArray *array = asArray(space);
    const char *name = familyName(file, space);
    if (isOneOf(name, {"/DeviceGray", "/G"}))
        return forKind(COLORSPACE_DEVICEGRAY, 0);
    if (isOneOf(name, {"/DeviceRGB", "/RGB"}))
        return forKind(COLORSPACE_DEVICERGB, 0);
    const bool calGray = isOneOf(name, {"/CalGray"});
    if (calGray || isOneOf(name, {"/CalRGB"})) {
        std::unique_ptr<ColorConverter> cal(
            new ColorConverter(calGray ? Family::CalGray : Family::CalRgb, calGray ? 1 : 3));
        // Parameters that cannot be colorimetry leave the samples as gray or RGB.
        if (!cal->readCieParameters(file, arrayEntry(file, array, 1)))
            return forKind(calGray ? COLORSPACE_DEVICEGRAY : COLORSPACE_DEVICERGB, 0);
        return cal;
    }
    if (isOneOf(name, {"/DeviceCMYK", "/CMYK"}))
        return forKind(COLORSPACE_DEVICECMYK, 0);

    if (isOneOf(name, {"/Lab"})) {
        std::unique_ptr<ColorConverter> lab = forKind(COLORSPACE_LAB, 0);
        PDFXObject *params = arrayEntry(file, array, 1);
        // A white point that cannot be one leaves Lab's white D65.
        if (!lab->readCieParameters(file, params))
            std::copy(d65White, d65White + 3, lab->white);
        const PDFXArray *range = asArray(lookupResolved(file, params, "/Range"));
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
        const int32_t count = readNumber(file, profileStream->lookup("/N"), n) ? truncateToInt(n) : 0;
        std::unique_ptr<ColorConverter> converted = forKind(COLORSPACE_ICCBASED, count);
        if (converted == nullptr) {
            // No usable /N: the alternate, when it reads as many components.
            PDFXObject *alternate = profileStream->lookup("/Alternate");
            converted = alternate != nullptr ? parse(file, alternate, depth + 1) : nullptr;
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
            if (count <= 0 || count > maxColorants)
                return nullptr;
        }
        std::unique_ptr<ColorConverter> alternate = parse(file, arrayEntry(file, array, 2), depth + 1);
        PDFXObject *transform = arrayEntry(file, array, 3);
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
        indexed->hival = std::clamp(truncateToInt(top), 0, 255);
        if (!valueBytes(arrayEntry(file, array, 3), indexed->lookupBytes))
            indexed->lookupBytes.clear();
        const size_t needed = static_cast<size_t>(indexed->hival + 1) * static_cast<size_t>(base->inputs);
        if (indexed->lookupBytes.size() > needed)
            indexed->lookupBytes.resize(needed);
        indexed->profile = base->profile;
        indexed->base_ = std::move(base);
        return indexed;
    }
    return nullptr;
}

bool ColorConverter::readCieParameters(PDFXFile *file, PDFXObject *params)
{
    // A Cal space without a white point is read as if its white were
    // X = Y = Z = 1; Lab keeps D65. A white point needs X, Y, Z above zero.
    double given[9];
    const CieNumbers whitePoint =
        readCieNumbers(file, asArray(lookupResolved(file, params, "/WhitePoint")), 3, largestCieValue, given);
    if (whitePoint == CieNumbers::Implausible)
        return false;
    if (whitePoint == CieNumbers::Usable && given[0] > 0.0 && given[1] > 0.0 && given[2] > 0.0)
        std::copy(given, given + 3, white);
    else if (family_ != Family::Lab)
        std::fill(white, white + 3, 1.0);

    if (family_ == Family::CalGray) {
        double value = 1.0;
        if (readNumber(file, lookupResolved(file, params, "/Gamma"), value)) {
            if (std::fabs(value) > largestGamma)
                return false;
            gamma[0] = gammaOrOne(value);
        }
    } else if (family_ == Family::CalRgb) {
        const PDFXArray *gammas = asArray(lookupResolved(file, params, "/Gamma"));
        const CieNumbers read = readCieNumbers(file, gammas, 3, largestGamma, given);
        if (read == CieNumbers::Implausible)
            return false;
        if (read == CieNumbers::Usable) {
            for (int i = 0; i < 3; ++i)
                gamma[i] = gammaOrOne(given[i]);
        }
        // /Matrix lists X, Y and Z of the first component, then of the second
        // and the third: toXyz holds its transpose.
        const PDFXArray *matrix = asArray(lookupResolved(file, params, "/Matrix"));
        const CieNumbers primaries = readCieNumbers(file, matrix, 9, largestCieValue, given);
        if (primaries == CieNumbers::Implausible)
            return false;
        if (primaries == CieNumbers::Usable) {
            for (size_t r = 0; r < 3; ++r)
                for (size_t c = 0; c < 3; ++c)
                    toXyz[3 * r + c] = given[3 * c + r];
        }
    }
    // Bradford adaptation of the white point onto D65: scale the cone
    // responses of the white onto those of D65.
    adapted = !std::equal(white, white + 3, d65White);
    if (!adapted)
        return true;
    double source[3], target[3];
    multiply(bradford, white, source);
    multiply(bradford, d65White, target);
    if (!(source[0] > 0.0 && source[1] > 0.0 && source[2] > 0.0)) {
        adapted = false;
        return true;
    }
    double scaled[9];
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c)
            scaled[3 * r + c] = bradford[3 * r + c] * target[r] / source[r];
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c)
            adaptation[3 * r + c] = bradfordInverse[3 * r] * scaled[c] +
                                    bradfordInverse[3 * r + 1] * scaled[3 + c] +
                                    bradfordInverse[3 * r + 2] * scaled[6 + c];
    return true;
}

void ColorConverter::xyzToLinearSrgb(const double *xyz, double *linear) const
{
    double d65[3];
    if (adapted)
        multiply(adaptation, xyz, d65);
    else
        std::copy(xyz, xyz + 3, d65);
    multiply(xyzToSrgb, d65, linear);
    for (int i = 0; i < 3; ++i)
        linear[i] = std::clamp(linear[i], 0.0, 1.0);
}

int ColorConverter::outputCount() const
{
    switch (family_) {
    case Family::Gray:
    case Family::CalGray:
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
        const uint8_t c = toByte(values[0]), m = toByte(values[1]), y = toByte(values[2]),
                      k = toByte(values[3]);
        out[0] = subtract(c, k);
        out[1] = subtract(m, k);
        out[2] = subtract(y, k);
        return;
    }
    case Family::Lab:
    case Family::CalGray:
    case Family::CalRgb: {
        constexpr size_t slots = 4096;
        if (cieMemo.empty())
            cieMemo.resize(slots);
        const size_t count = family_ == Family::CalGray ? 1 : 3;
        uint64_t bits[3] = {};
        uint64_t key = 0;
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(&bits[i], &values[i], sizeof bits[i]);
            key = (key ^ bits[i]) * 0x9E3779B97F4A7C15ULL;
        }
        CieSlot &slot = cieMemo[static_cast<size_t>(key >> 52) & (slots - 1)];
        if (!slot.used || !std::equal(bits, bits + count, slot.bits)) {
            convertCie(values, slot.out);
            std::copy(bits, bits + 3, slot.bits);
            slot.used = true;
        }
        std::memcpy(out, slot.out, count == 1 ? 1 : 3);
        return;
    }
    case Family::Tint: {
        const int room = outputCount();
        std::string key(reinterpret_cast<const char *>(values), sizeof(double) * static_cast<size_t>(inputs));
        const auto found = tintCache.find(key);
        if (found != tintCache.end()) {
            std::memcpy(out, found->second.data(), static_cast<size_t>(room));
            return;
        }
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
        const int32_t index = rounded > 0 ? static_cast<int32_t>(std::min<double>(rounded, hival)) : 0;
        double baseValues[maxColorants] = {};
        const int n = base_->inputs;
        for (int i = 0; i < n; ++i) {
            const size_t at = static_cast<size_t>(index) * static_cast<size_t>(n) + static_cast<size_t>(i);
            const double level = at < lookupBytes.size() ? lookupBytes[at] / 255.0 : 0.0;
            baseValues[i] = base_->rangeLow(i) + level * (base_->rangeHigh(i) - base_->rangeLow(i));
        }
        base_->convert(baseValues, out);
        return;
    }
    }
}

void ColorConverter::convertCie(const double *values, uint8_t *out)
{
    switch (family_) {
    case Family::Lab: {
        // CIE L*a*b* to XYZ relative to the space's white point, then sRGB.
        const double fy = (values[0] + 16.0) / 116.0;
        const double fx = fy + values[1] / 500.0;
        const double fz = fy - values[2] / 200.0;
        const double xyz[3] = {labInverse(fx) * white[0], labInverse(fy) * white[1],
                               labInverse(fz) * white[2]};
        double linear[3];
        xyzToLinearSrgb(xyz, linear);
        for (int i = 0; i < 3; ++i)
            out[i] = toByte(srgbEncode(linear[i]));
        return;
    }
    case Family::CalGray: {
        // The luminance Y = A^gamma; the white point's colour is sRGB's white,
        // so the result is sRGB's gray of that luminance.
        const double a = std::clamp(values[0], 0.0, 1.0);
        out[0] = toByte(srgbEncode(gammaPower(0, a)));
        return;
    }
    case Family::CalRgb: {
        double components[3], xyz[3], linear[3];
        for (int i = 0; i < 3; ++i)
            components[i] = gammaPower(i, std::clamp(values[i], 0.0, 1.0));
        multiply(toXyz, components, xyz);
        xyzToLinearSrgb(xyz, linear);
        for (int i = 0; i < 3; ++i)
            out[i] = toByte(srgbEncode(linear[i]));
        return;
    }
    default:
        return;
    }
}

double ColorConverter::gammaPower(int component, double value)
{
    constexpr size_t slots = 1024;
    if (powerMemo.empty())
        powerMemo.resize(3 * slots);
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const size_t at = static_cast<size_t>(component) * slots +
                      (static_cast<size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 54) & (slots - 1));
    PowerSlot &slot = powerMemo[at];
    if (!slot.used || slot.bits != bits) {
        slot.bits = bits;
        slot.power = std::pow(value, gamma[component]);
        slot.used = true;
    }
    return slot.power;
}
