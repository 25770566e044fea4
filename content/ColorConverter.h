// ColorConverter: turns the component values of one image colour space into
// gray or RGB bytes. Gray, RGB and CMYK (by subtraction: 255 - min(c + k, 255))
// are read directly; ICCBased by its /N (its alternate when /N is missing or
// unusual) with the profile's bytes kept; CalGray, CalRGB and Lab through CIE
// XYZ, adapted from their white point to D65, to sRGB (CalGray to sRGB's
// gray); Separation and DeviceN through their tint transform into the
// alternate space. An Indexed space gives its base's converter and its
// lookup bytes, for a colour table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class PDFXFile;
class PDFXObject;

class ColorConverter
{
  public:
    // How the converter reads its components.
    enum class Family : uint8_t { Gray, Rgb, Cmyk, Lab, Tint, Indexed, CalGray, CalRgb };

    // The converter of a colour space value (a name or an array; references
    // are resolved), or null when the space is not one an image can use.
    static std::unique_ptr<ColorConverter> create(PDFXFile *file, PDFXObject *space);
    // A converter for a device family given by its ColorSpaceKind code and,
    // for ICCBased, its component count; null for any other family. CalGray
    // and CalRGB, whose parameters are not given here, read as gray and RGB.
    static std::unique_ptr<ColorConverter> forKind(uint8_t kind, int32_t components);

    ColorConverter(const ColorConverter &) = delete;
    ColorConverter &operator=(const ColorConverter &) = delete;
    ~ColorConverter();

    Family family() const { return family_; }
    // Components per sample (1 for Indexed).
    int inputCount() const { return inputs; }
    // 1 for gray output, 3 for red, green, blue.
    int outputCount() const;
    // The component's range when the image has no /Decode array: [0 1], Lab's
    // [0 100] and its /Range; Indexed [0 hival] is the caller's.
    double rangeLow(int component) const;
    double rangeHigh(int component) const;
    // Converts inputCount() values in the component ranges to outputCount()
    // bytes. Tint transforms are evaluated once per distinct input.
    void convert(const double *values, uint8_t *out);

    // Indexed: the base space's converter, the highest index and the lookup
    // bytes (possibly shorter than the table declares).
    ColorConverter *base() const { return base_.get(); }
    int32_t highestIndex() const { return hival; }
    const std::vector<uint8_t> &lookup() const { return lookupBytes; }

    // The ICC profile the output bytes are meant in: an ICCBased space of one
    // or three components (directly or as an Indexed base); empty otherwise.
    const std::vector<uint8_t> &iccProfile() const { return profile; }

  private:
    explicit ColorConverter(Family kind, int count) : family_(kind), inputs(count) {}
    static std::unique_ptr<ColorConverter> parse(PDFXFile *file, PDFXObject *space, int depth);

    // Reads a CalGray, CalRGB or Lab dictionary's /WhitePoint, and for the
    // Cal spaces /Gamma and /Matrix; false when one of them holds numbers it
    // cannot have (then nothing is to be taken from them).
    bool readCieParameters(PDFXFile *file, PDFXObject *params);
    // CIE XYZ relative to the white point to linear sRGB (D65), clamped to 0..1.
    void xyzToLinearSrgb(const double *xyz, double *linear) const;
    // Lab, CalGray and CalRGB values to output bytes, computed afresh.
    void convertCie(const double *values, uint8_t *out);
    // A component raised to its gamma, remembered by value: image samples
    // take few distinct values.
    double gammaPower(int component, double value);

    Family family_;
    int inputs;
    // Lab: the a*, b* ranges.
    double labRange[4] = {-100, 100, -100, 100};
    // CalGray, CalRGB: each component's gamma. CalRGB: the matrix from the
    // linear components to XYZ, row by row. Lab: the white point, D65 unless
    // the space gives a usable one; an adaptation to D65 unless it is D65.
    double gamma[3] = {1, 1, 1};
    double toXyz[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double white[3] = {0.9505, 1.0, 1.089};
    double adaptation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool adapted = false;
    // Tint: the transform, evaluated into alternate_.
    PDFXFile *file_ = nullptr;
    PDFXObject *transform = nullptr;
    std::unique_ptr<ColorConverter> alternate_;
    std::unordered_map<std::string, std::vector<uint8_t>> tintCache;
    // Lab, CalGray, CalRGB: recent conversions and powers, by the exact
    // values they were made of (slots chosen by the values' bits), so that
    // repeated colours and component values skip the power functions and the
    // result is the same as computed afresh.
    struct CieSlot {
        uint64_t bits[3] = {}; // of the values
        uint8_t out[3] = {};
        bool used = false;
    };
    struct PowerSlot {
        uint64_t bits = 0; // of the value
        double power = 0;
        bool used = false;
    };
    std::vector<CieSlot> cieMemo;
    std::vector<PowerSlot> powerMemo;
    // Indexed.
    std::unique_ptr<ColorConverter> base_;
    int32_t hival = 0;
    std::vector<uint8_t> lookupBytes;
    std::vector<uint8_t> profile;
};
