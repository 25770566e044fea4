/*
 * Encodes an image in memory and hands the clipboard one object that offers it in several formats,
 * from which the pasting program picks.
 */
#include "app/window/ImageClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace
{

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may leave some bytes behind; they are dropped, so empty means failure.
    if (!image.save(&buffer, format))
        return QByteArray();
    return bytes;
}

} // namespace

std::unique_ptr<QMimeData> imageMimeData(const QImage &image)
{
    if (image.isNull())
        return nullptr;
    const QByteArray png = encoded(image, "PNG");
    const QByteArray bmp = encoded(image, "BMP");
    // Either both encodings are offered or nothing is.
    if (png.isEmpty() || bmp.isEmpty())
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setImageData(image);
    data->setData(QStringLiteral("image/png"), png);
    data->setData(QStringLiteral("image/bmp"), bmp);
    return data;
}

bool copyImageToClipboard(const QImage &image)
{
    std::unique_ptr<QMimeData> data = imageMimeData(image);
    if (data == nullptr)
        return false;
    // The clipboard takes ownership of the object, hence release().
    QGuiApplication::clipboard()->setMimeData(data.release());
    return true;
}
