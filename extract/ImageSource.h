// ImageSource: what the bitmap conversion reads of an image. pdfImage serves
// it from a page's analysis; tests serve it from plain values.
#pragma once

#include "content/ColorConverter.h"
#include "pdf/DecodeInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

class ImageSource
{
  public:
    ImageSource() = default;
    ImageSource(const ImageSource &) = delete;
    ImageSource &operator=(const ImageSource &) = delete;
    virtual ~ImageSource() = default;

    // The sample grid: the image dictionary's /Width and /Height.
    virtual int32_t getPixelWidth() const = 0;
    virtual int32_t getPixelHeight() const = 0;
    // Placed size in points and resolution in pixels per inch.
    virtual double getWidth() const = 0;
    virtual double getHeight() const = 0;
    virtual double getHRes() const = 0;
    virtual double getVRes() const = 0;
    // Colour space family codes (ColorSpaceKind) of the samples and of the
    // base or alternate space, and that space's component count.
    virtual uint8_t getColorSpace() const = 0;
    // Component count of the sample space itself (an ICCBased profile's /N),
    // or 0 when unknown.
    virtual int32_t getComponents() const { return 0; }
    virtual int32_t getBaseComponents() const = 0;
    virtual uint8_t getBaseColorSpace() const = 0;
    virtual int32_t getBitsPerComponent() const = 0;
    virtual bool isImageMask() const = 0;
    // The Indexed lookup bytes, or null; length is set to 0 first.
    virtual unsigned char *getPalette(int32_t &length) = 0;
    // A lookup table given as a string rather than a stream: its bytes, or
    // null; length is set to 0 first.
    virtual const unsigned char *getPaletteString(int32_t &length)
    {
        length = 0;
        return nullptr;
    }
    // The decoded sample bytes, or null. The bytes stay owned by the image.
    virtual unsigned char *getData(int32_t &length) = 0;

    // What the last filter said of the samples it gave (JPEG and JPEG 2000
    // data carry their own component count, depth, size and alpha); valid
    // after getData.
    virtual DecodeInfo getDecodeInfo() const { return {}; }
    // The /Decode numbers, empty when the image has none.
    virtual const std::vector<double> &getDecode() const = 0;
    // The sample space as a converter; null when the image has none to give,
    // and then the conversion goes by the family codes above.
    virtual std::unique_ptr<ColorConverter> makeColorConverter() { return nullptr; }
    // The soft mask (/SMask) and the stencil mask (/Mask given as an image),
    // as images of their own; null when absent. A mask has no masks itself.
    virtual std::unique_ptr<ImageSource> getSoftMask() { return nullptr; }
    virtual std::unique_ptr<ImageSource> getStencilMask() { return nullptr; }
    // /Mask given as colour-key ranges: a low and a high sample value per
    // component; empty when absent.
    virtual std::vector<int32_t> getColorKey() const { return {}; }
    // The soft mask's /Matte colour, one value per component; empty when absent.
    virtual std::vector<double> getMatte() const { return {}; }
    // /SMaskInData: 0, 1 (the opacity in the JPEG 2000 data is the image's
    // soft mask) or 2 (its colours are also premultiplied by it).
    virtual int getSMaskInData() const { return 0; }
};
