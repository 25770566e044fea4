#include "app/window/WindowShape.h"

#include <QImage>
#include <QRegion>
#include <QTest>

#include <cstring>
#include <vector>

namespace
{

// A picture drawn as text, one string per row: '.' white, 'r' red, 'b' blue,
// 'n' near-white (one step off white).
QImage picture(const std::vector<const char *> &rows)
{
    const int width = static_cast<int>(strlen(rows.front()));
    QImage image(width, static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            switch (rows[y][x]) {
            case 'r':
                image.setPixel(x, y, qRgb(255, 0, 0));
                break;
            case 'b':
                image.setPixel(x, y, qRgb(0, 0, 255));
                break;
            case 'n':
                image.setPixel(x, y, qRgb(254, 255, 255));
                break;
            default:
                image.setPixel(x, y, qRgb(255, 255, 255));
                break;
            }
        }
    }
    return image;
}

QRegion regionOf(const std::vector<QRect> &rects)
{
    QRegion region;
    for (const QRect &rect : rects)
        region += rect;
    return region;
}

} // namespace

class WindowShapeTest : public QObject
{
    Q_OBJECT

  private slots:
    void runsAreCutAtTheKeyColour_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QRegion>("expected");

        // Runs of different colours join; a run reaching the right edge keeps
        // the last column; a white row adds nothing.
        QTest::newRow("runs in rows") << picture({
                                             ".rrb..r.",
                                             "........",
                                             "..r....b",
                                         })
                                      << regionOf({{1, 0, 3, 1}, {6, 0, 1, 1}, {2, 2, 1, 1}, {7, 2, 1, 1}});
        // Only the exact key colour is cut: near-white belongs to the shape.
        QTest::newRow("near white is kept")
            << picture({".nn.", "n..n"}) << regionOf({{1, 0, 2, 1}, {0, 1, 1, 1}, {3, 1, 1, 1}});
        // The key is whatever the top-left pixel holds, here blue.
        QTest::newRow("blue key") << picture({"b..b", "bbrb"}) << regionOf({{1, 0, 2, 1}, {2, 1, 1, 1}});
        // A hole inside the artwork is cut away too.
        QTest::newRow("hole") << picture({"....", ".rr.", "r..r", ".rr."})
                              << regionOf({{1, 1, 2, 1}, {0, 2, 1, 1}, {3, 2, 1, 1}, {1, 3, 2, 1}});
        QTest::newRow("single pixel picture") << picture({"r"}) << QRegion();
        QTest::newRow("all key colour") << picture({"...", "..."}) << QRegion();
    }

    void runsAreCutAtTheKeyColour()
    {
        QFETCH(QImage, image);
        QFETCH(QRegion, expected);
        QCOMPARE(windowShape(image), expected);
    }

    // Pictures load in many pixel layouts; the outline must not depend on it.
    void sameShapeInEveryPixelFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32);
        QTest::newRow("ARGB32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("RGB888") << int(QImage::Format_RGB888);
        QTest::newRow("Indexed8") << int(QImage::Format_Indexed8);
        QTest::newRow("RGB16") << int(QImage::Format_RGB16);
    }

    void sameShapeInEveryPixelFormat()
    {
        QFETCH(int, format);
        const QImage source = picture({"..rb...", ".r...bb", "r.....r"});
        const QImage converted = source.convertToFormat(QImage::Format(format));
        QCOMPARE(windowShape(converted), windowShape(source));
        QCOMPARE(windowShape(source),
                 regionOf({{2, 0, 2, 1}, {1, 1, 1, 1}, {5, 1, 2, 1}, {0, 2, 1, 1}, {6, 2, 1, 1}}));
    }

    void emptyPictureGivesEmptyShape() { QVERIFY(windowShape(QImage()).isEmpty()); }

    // Every run is one pixel high: a picture of full rows covers exactly its
    // rows, and the area adds up pixel by pixel.
    void runsCoverExactlyTheirPixels()
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        int pixels = 0;
        for (int y = 1; y < 30; ++y) {
            for (int x = y % 3; x < 40; x += 2 + y % 5) {
                image.setPixel(x, y, qRgb(10, 20, 30));
                ++pixels;
            }
        }
        const QRegion shape = windowShape(image);
        int area = 0;
        for (const QRect &rect : shape)
            area += rect.width() * rect.height();
        QCOMPARE(area, pixels);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                QCOMPARE(shape.contains(QPoint(x, y)), image.pixel(x, y) != qRgb(255, 255, 255));
    }
};

QTEST_GUILESS_MAIN(WindowShapeTest)
#include "WindowShapeTest.moc"
