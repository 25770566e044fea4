#include "extract/pdfImage.h"

#include "pdf/PDFXString.h"

#include "content/PdfValue.h"
#include "pdf/PDFXStream.h"

pdfImage::pdfImage(std::unique_ptr<xmlImage> heldImage) : image(std::move(heldImage)) {}

pdfImage::~pdfImage()
{
    releaseData();
}

double pdfImage::getWidth() const
{
    return image->width;
}
double pdfImage::getHeight() const
{
    return image->height;
}
double pdfImage::getHRes() const
{
    return image->hres;
}
double pdfImage::getVRes() const
{
    return image->vres;
}
uint8_t pdfImage::getColorSpace() const
{
    return image->color.kind;
}
int32_t pdfImage::getComponents() const
{
    return image->color.componentCount;
}
int32_t pdfImage::getBaseComponents() const
{
    return image->color.alternateComponentCount;
}
uint8_t pdfImage::getBaseColorSpace() const
{
    return image->color.alternateKind;
}
int32_t pdfImage::getBitsPerComponent() const
{
    return image->bitsPerComponent;
}
bool pdfImage::isImageMask() const
{
    return image->imageMask;
}

unsigned char *pdfImage::getPalette(int32_t &length)
{
    length = 0;
    PDFXObject *lookup = image->color.lookup;
    if (lookup != nullptr && lookup->type == PDFX_REFERENCE)
        lookup = resolveValue(lookup->findFile(), lookup);
    PDFXStream *stream = asStream(lookup);
    if (stream == nullptr)
        return nullptr;
    unsigned char *bytes = stream->getDecodedData();
    const int32_t decodedLength = stream->getDecodedLength();
    // A negative length marks a bitmap handle, not lookup bytes.
    if (bytes == nullptr || decodedLength < 0)
        return nullptr;
    length = decodedLength;
    return bytes;
}

const unsigned char *pdfImage::getPaletteString(int32_t &length)
{
    length = 0;
    PDFXObject *lookup = image->color.lookup;
    if (lookup != nullptr && lookup->type == PDFX_REFERENCE)
        lookup = resolveValue(lookup->findFile(), lookup);
    if (lookup == nullptr || lookup->type != PDFX_STRING)
        return nullptr;
    auto *string = static_cast<PDFXString *>(lookup);
    const char *text = string->getString();
    if (text == nullptr)
        return nullptr;
    length = static_cast<int32_t>(string->length);
    return reinterpret_cast<const unsigned char *>(text);
}

unsigned char *pdfImage::getData(int32_t &length)
{
    length = 0;
    if (image->stream == nullptr)
        return nullptr;
    unsigned char *bytes = image->stream->getDecodedData();
    if (bytes != nullptr)
        length = image->stream->getDecodedLength();
    return bytes;
}

void pdfImage::releaseData()
{
    if (image->stream != nullptr)
        image->stream->releaseDecodedData();
}
