// pdfImage: the handle of one image found by a page's analysis. It owns the
// image's description and hands out what the bitmap conversion needs; the
// decoded bytes belong to the image stream and are released when the handle
// goes away.
#pragma once

#include "content/xmlImage.h"
#include "extract/ImageSource.h"

#include <cstdint>
#include <memory>

class pdfImage : public ImageSource
{
  public:
    explicit pdfImage(std::unique_ptr<xmlImage> heldImage);
    ~pdfImage() override;

    double getWidth() const override;
    double getHeight() const override;
    double getHRes() const override;
    double getVRes() const override;
    uint8_t getColorSpace() const override;
    int32_t getComponents() const override;
    int32_t getBaseComponents() const override;
    uint8_t getBaseColorSpace() const override;
    int32_t getBitsPerComponent() const override;
    bool isImageMask() const override;
    const unsigned char *getPaletteString(int32_t &length) override;
    // The decoded bytes of an Indexed lookup given as a stream; null (length 0)
    // for a lookup given as a string, for none, and for a lookup stream whose
    // bytes cannot be decoded into plain bytes.
    unsigned char *getPalette(int32_t &length) override;
    // The image stream's decoded bytes and length; null when the stream
    // cannot be decoded.
    unsigned char *getData(int32_t &length) override;
    void releaseData();

    const xmlImage &record() const { return *image; }

  private:
    std::unique_ptr<xmlImage> image;
};
