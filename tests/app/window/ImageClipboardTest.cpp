/*
 * Checks that imageMimeData offers an image in encodings that decode to the same pixels, and that
 * copyImageToClipboard puts such data in place of the earlier clipboard content.
 */
#include "app/window/ImageClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

class ImageClipboardTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void imageIsOfferedAsPngAndBmp()
    {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(qRgb(10, 200, 30));
        // One different pixel in a corner exposes flipped rows or swapped colours, which a plain
        // fill would hide.
        image.setPixel(2, 1, qRgb(255, 0, 0));
        const std::unique_ptr<QMimeData> data = imageMimeData(image);
        QVERIFY(data != nullptr);
        for (const char *format : {"png", "bmp"}) {
            const QByteArray bytes = data->data(QStringLiteral("image/") + QLatin1String(format));
            // A decoder chooses its own pixel format, so the result is converted to that of the
            // original before comparing.
            const QImage decoded = QImage::fromData(bytes, format).convertToFormat(QImage::Format_RGB32);
            QCOMPARE(decoded, image);
        }
        QVERIFY(data->hasImage());
        // A null image gives no data object.
        QVERIFY(imageMimeData(QImage()) == nullptr);
    }

    void copyReplacesTheClipboard()
    {
        // Text goes in first so that hasText() can show that the old content is gone.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(copyImageToClipboard(image));
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr);
        QVERIFY(data->hasFormat(QStringLiteral("image/png")));
        QVERIFY(!data->hasText());
    }
};

QTEST_MAIN(ImageClipboardTest)
#include "ImageClipboardTest.moc"
