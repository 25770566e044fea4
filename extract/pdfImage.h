// pdfImage: the handle of one image found by a page's analysis. It owns the
// image's description and hands out what the bitmap conversion needs; the
// decoded bytes belong to the image stream and are released when the handle
// goes away.
#pragma once

#include "content/xmlImage.h"
#include "extract/ImageSource.h"
#include "filters/ByteSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TaskHelpers;

class pdfImage : public ImageSource
{
  public:
    // A mask image (asMask) reports no masks of its own.
    explicit pdfImage(std::unique_ptr<xmlImage> heldImage, bool asMask = false);
    ~pdfImage() override;

    int32_t getPixelWidth() const override;
    int32_t getPixelHeight() const override;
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
    DecodeInfo getDecodeInfo() const override;
    void releaseData();
    // The image stream's decoded bytes as a source that decodes as it is
    // read, straight from the document's input: the first bytes of what
    // getData gives, which holds limit bytes unless the data ends sooner.
    // Null when the data cannot be decoded that way (an inline image, other
    // filters than a single Flate or DCT one, Flate data of a grid whose
    // size the dictionary does not tell, stored bytes beyond the file's
    // end, data that fails at once); getData then decodes it whole.
    // helpers: idle threads that may inflate large Flate data ahead.
    std::unique_ptr<ByteSource> openSamples(size_t &limit, TaskHelpers *helpers = nullptr);

    // The image's stored bytes, decrypted but before any filter, and the
    // names of its filters in order, with their slash ("/DCTDecode"). False
    // (both emptied) when the bytes cannot be read, or an inline image's
    // bytes have already been decoded in place.
    bool getEncodedData(std::vector<unsigned char> &bytes, std::vector<std::string> &filters);
    // The filter names getEncodedData gives, without reading the bytes.
    std::vector<std::string> getFilterNames() const;
    const std::vector<double> &getDecode() const override { return image->decode; }
    std::unique_ptr<ColorConverter> makeColorConverter() override;
    std::unique_ptr<ImageSource> getSoftMask() override;
    std::unique_ptr<ImageSource> getStencilMask() override;
    std::vector<int32_t> getColorKey() const override;
    std::vector<double> getMatte() const override;
    int getSMaskInData() const override { return image->smaskInData; }
    // True when the /Decode array is absent or maps every component as the
    // samples would be read without one: [0 1 ...], or [0 2^bits-1] for an
    // Indexed image.
    bool hasDefaultDecode() const;
    // The dictionary names a /Mask or /SMask, or sets /SMaskInData.
    bool hasMask() const { return image->hasMask; }
    // /N of an ICCBased sample space, else 0.
    int32_t getIccComponents() const;

    const xmlImage &record() const { return *image; }

  private:
    // Decoded bytes the sample grid needs, or PDFXStream::wholeStream when
    // that is not known before decoding.
    size_t neededBytes() const;
    std::unique_ptr<ImageSource> maskImage(const char *key, bool stencil);

    std::unique_ptr<xmlImage> image;
    bool isMask;
};
