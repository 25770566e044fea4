/*
 * Decodes an image to a bitmap and sorts failures into a few kinds, which failureReason puts into
 * words. Errors do not leave decodeImage as exceptions: callers look at the bitmap and the failure
 * instead.
 */
#include "app/window/ImageDecoding.h"

#include "content/ColorSpaceKind.h"
#include "extract/ImageToBitmap.h"
#include "extract/pdfImage.h"

DecodedImage decodeImage(pdfImage &image)
{
    DecodedImage decoded;
    int status = IMAGETOBITMAP_OK;
    try {
        int32_t length = 0;
        // Asked for first, so that data that cannot be decoded is told apart from an image whose
        // conversion fails.
        if (image.getData(length) == nullptr) {
            decoded.failure = DecodeFailure::Data;
        } else {
            decoded.bitmap = imageToBitmap(image, 1.0, &status);
            if (decoded.bitmap == nullptr) {
                // Any status other than the two named counts as Refused, so a null bitmap never
                // goes with None.
                decoded.failure = status == IMAGETOBITMAP_UNSUPPORTED ? DecodeFailure::Unsupported
                                  : status == IMAGETOBITMAP_NO_MEMORY ? DecodeFailure::Memory
                                                                      : DecodeFailure::Refused;
            }
        }
    } catch (...) {
        decoded.bitmap.reset();
        decoded.failure = DecodeFailure::Data;
    }
    // Reached on every path, because the catch block does not return; the decoded data does not
    // stay in memory beside the bitmap.
    image.releaseData();
    return decoded;
}

ImageDetails detailsOf(const pdfImage &image)
{
    ImageDetails details;
    details.colourSpace = QString::fromLatin1(kindName(image.getColorSpace()));
    details.horizontalDpi = image.getHRes();
    details.verticalDpi = image.getVRes();
    return details;
}

QString failureReason(DecodeFailure failure)
{
    switch (failure) {
    case DecodeFailure::None:
        break;
    case DecodeFailure::Data:
        return QStringLiteral("damaged data or a filter not handled");
    case DecodeFailure::Unsupported:
        return QStringLiteral("colour space or depth not handled");
    case DecodeFailure::Memory:
        return QStringLiteral("too large");
    case DecodeFailure::Refused:
        return QStringLiteral("size or depth not valid");
    }
    return QString();
}
