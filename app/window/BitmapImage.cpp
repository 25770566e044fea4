/*
 * Turns a bitmap into a QImage in three steps: check the layout, copy the colours, then add the
 * opacity plane if there is one. The check comes first because the copying loops read rows without
 * any bounds tests of their own. Depths of 16 bits and more are copied row by row, while smaller
 * ones become one index byte per pixel. A failed check or a failed QImage allocation comes out as
 * a null image.
 */
#include "app/window/BitmapImage.h"

#include <algorithm>
#include <cstring>

namespace
{

bool wellFormed(const Bitmap &bitmap)
{
    const int bits = bitmap.bitCount();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (bitmap.width() <= 0 || bitmap.height() <= 0)
        return false;
    // The row copies rely on this stride, so a bitmap that reports another one is refused.
    const uint64_t stride = Bitmap::strideFor(bitmap.width(), bits);
    if (stride != bitmap.stride())
        return false;
    return stride * static_cast<uint64_t>(bitmap.height()) <= bitmap.pixels.size();
}

QImage indexedImage(const Bitmap &bitmap)
{
    const int width = bitmap.width();
    const int height = bitmap.height();
    const int bits = bitmap.bitCount();
    QImage image(width, height, QImage::Format_Indexed8);
    if (image.isNull())
        return image;
    // The table covers each index the depth can hold, 16 entries for 4 bits, so no pixel points
    // past its end when the bitmap brings fewer colours.
    QList<QRgb> table(1 << bits, qRgb(0, 0, 0));
    const size_t entries = std::min(bitmap.colours.size(), static_cast<size_t>(table.size()));
    for (size_t i = 0; i < entries; ++i) {
        const RgbQuad &c = bitmap.colours[i];
        table[static_cast<qsizetype>(i)] = qRgb(c.red, c.green, c.blue);
    }
    image.setColorTable(table);
    for (int y = 0; y < height; ++y) {
        const uint8_t *source = bitmap.row(y);
        uint8_t *target = image.scanLine(y);
        if (bits == 8) {
            std::memcpy(target, source, static_cast<size_t>(width));
        } else if (bits == 4) {
            // Two pixels share a byte, the left one in the high half: x = 3 reads the low half of
            // source[1].
            for (int x = 0; x < width; ++x)
                target[x] = (x % 2 == 0) ? source[x / 2] >> 4 : source[x / 2] & 0x0F;
        } else {
            // The leftmost pixel is the highest bit: x = 10 reads source[1] shifted right by 5.
            for (int x = 0; x < width; ++x)
                target[x] = (source[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return image;
}

QImage directImage(const Bitmap &bitmap, QImage::Format format, size_t bytesPerPixel)
{
    QImage image(bitmap.width(), bitmap.height(), format);
    if (image.isNull())
        return image;
    // Only the pixel bytes are copied, not the row padding, so the two strides need not agree.
    const size_t rowBytes = static_cast<size_t>(bitmap.width()) * bytesPerPixel;
    for (int y = 0; y < bitmap.height(); ++y)
        std::memcpy(image.scanLine(y), bitmap.row(y), rowBytes);
    return image;
}

// The colours of image with the bitmap's opacity; image unchanged when the
// bitmap has none or an opacity plane of the wrong size.
QImage withOpacity(QImage image, const Bitmap &bitmap)
{
    const auto width = static_cast<size_t>(bitmap.width());
    const auto height = static_cast<size_t>(bitmap.height());
    if (image.isNull() || bitmap.alpha.empty() || bitmap.alpha.size() != width * height)
        return image;
    // This format keeps colour and alpha independent, so the alpha byte can be replaced without
    // scaling the colours.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < bitmap.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        // The opacity plane is stored bottom row first: in an image 3 rows high, y = 0 reads plane
        // row 2.
        const uint8_t *opacity = bitmap.alpha.data() + (height - 1 - static_cast<size_t>(y)) * width;
        for (size_t x = 0; x < width; ++x)
            line[x] = (line[x] & 0x00FFFFFFu) | (QRgb(opacity[x]) << 24);
    }
    return result;
}

QImage colours(const Bitmap &bitmap)
{
    switch (bitmap.bitCount()) {
    case 16:
        return directImage(bitmap, QImage::Format_RGB555, 2);
    case 24:
        return directImage(bitmap, QImage::Format_BGR888, 3);
    case 32: {
        // Blue, green, red and an unused byte per pixel: QImage's RGB32 layout
        // on a little-endian machine, which ignores the fourth byte.
        QImage image = directImage(bitmap, QImage::Format_RGB32, 4);
        // Here the copied bytes have the wrong order inside a QRgb, so the pixels are rebuilt from
        // the source.
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
            for (int y = 0; y < image.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                const uint8_t *source = bitmap.row(y);
                for (int x = 0; x < image.width(); ++x) {
                    const uint8_t *pixel = source + static_cast<size_t>(x) * 4;
                    line[x] = qRgb(pixel[2], pixel[1], pixel[0]);
                }
            }
        }
        return image;
    }
    default:
        return indexedImage(bitmap);
    }
}

} // namespace

QImage bitmapToImage(const Bitmap &bitmap)
{
    if (!wellFormed(bitmap))
        return QImage();
    return withOpacity(colours(bitmap), bitmap);
}
