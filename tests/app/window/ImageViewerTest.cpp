/*
 * Shows generated bitmaps in an ImageViewer and reads colours back from a grab of its viewport. An
 * image larger than the view starts fitted and a smaller one at 100 percent; the fit follows
 * resizing until a zoom is set. imageRect() gives the image's place in viewport coordinates, which
 * is how the tests find the pixels to sample.
 */
#include "app/window/ImageViewer.h"

#include <QTest>

#include <algorithm>
#include <memory>

namespace
{

// width x height, 24 bits, left half red and right half blue; with an opacity
// plane, the right half transparent.
std::shared_ptr<Bitmap> halves(int width, int height, bool masked)
{
    BitmapInfoHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = 24;
    std::shared_ptr<Bitmap> bitmap = Bitmap::create(header);
    for (int y = 0; y < height; ++y) {
        uint8_t *row = bitmap->row(y);
        // Bytes run blue, green, red: offset 2 makes the left half red and offset 0 the right half
        // blue.
        for (int x = 0; x < width; ++x)
            row[3 * x + (x < width / 2 ? 2 : 0)] = 255;
    }
    if (masked) {
        // One byte a pixel without row padding, so row y starts at y * width.
        bitmap->alpha.assign(static_cast<size_t>(width) * height, 255);
        for (int y = 0; y < height; ++y)
            std::fill_n(bitmap->alpha.begin() + y * width + width / 2, width - width / 2, uint8_t(0));
    }
    return bitmap;
}

QRgb shownAt(ImageViewer &viewer, double fx, double fy)
{
    // fx and fy are fractions of the image and must stay below 1, or the point falls past its
    // edge.
    const QRect rect = viewer.imageRect();
    const QImage screen = viewer.viewport()->grab().toImage();
    return screen.pixel(rect.left() + static_cast<int>(fx * rect.width()),
                        rect.top() + static_cast<int>(fy * rect.height()));
}

} // namespace

class ImageViewerTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void showsThePixelsAtEveryZoom()
    {
        ImageViewer viewer;
        viewer.resize(400, 300);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.setBitmap(halves(1600, 1200, false));
        QCOMPARE(viewer.zoomFactor(), viewer.fitZoom()); // larger than the view: fitted
        QVERIFY(viewer.zoomFactor() < 100);
        // Reduced for the view, full size, reduced again, enlarged: the screen
        // copy follows each zoom.
        for (int zoom : {viewer.zoomFactor(), 100, 10, 250, 20}) {
            viewer.setZoomFactor(zoom);
            // 1600 * zoom / 100 is 16 * zoom; at 250 percent the image measures 4000 x 3000.
            QCOMPARE(viewer.imageRect().size(), QSize(16 * zoom, 12 * zoom));
            const QImage screen = viewer.viewport()->grab().toImage();
            // Large zooms reach beyond the view, so samples come from the visible part, two pixels
            // in from its edge.
            const QRect shown = viewer.imageRect().intersected(viewer.viewport()->rect());
            QCOMPARE(screen.pixel(shown.left() + 2, shown.center().y()), qRgb(255, 0, 0));
            // From 100 percent up the image is wider than the view, so its blue half may be out of
            // sight.
            if (zoom < 100)
                QCOMPARE(screen.pixel(shown.right() - 2, shown.center().y()), qRgb(0, 0, 255));
        }
        // The fit follows the view until a zoom is set.
        viewer.fitToWindow();
        // No new fit is asked for after the resize; the viewer has to adjust by itself.
        viewer.resize(200, 150);
        QCOMPARE(viewer.zoomFactor(), viewer.fitZoom());
    }

    void maskedImageShowsTheCheckerboard()
    {
        ImageViewer viewer;
        viewer.resize(200, 200);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.setBitmap(halves(64, 32, true));
        QCOMPARE(viewer.zoomFactor(), 100); // smaller than the view: full size
        // 0.25 of 64 is column 16, in the opaque half; 0.75 is column 48, in the transparent one.
        QCOMPARE(shownAt(viewer, 0.25, 0.5), qRgb(255, 0, 0));
        const QRgb transparent = shownAt(viewer, 0.75, 0.5);
        // The point may fall on either square of the checkerboard, so both grays are accepted.
        QVERIFY2(transparent == qRgb(0xCC, 0xCC, 0xCC) || transparent == qRgb(0x99, 0x99, 0x99),
                 qPrintable(QString::number(transparent, 16)));
    }
};

QTEST_MAIN(ImageViewerTest)
#include "ImageViewerTest.moc"
