/*
 * Paints the checkerboard by filling with a small repeating tile, either straight onto a painter
 * or beneath an image.
 */
#include "app/window/Checkerboard.h"

#include <QPainter>

namespace
{

constexpr int square = 8;

// Two squares by two, the brush's tile.
const QImage &tile()
{
    // Built on the first call and shared by later ones.
    static const QImage pattern = [] {
        QImage image(2 * square, 2 * square, QImage::Format_RGB32);
        image.fill(QColor(0xCC, 0xCC, 0xCC));
        QPainter painter(&image);
        painter.fillRect(square, 0, square, square, QColor(0x99, 0x99, 0x99));
        painter.fillRect(0, square, square, square, QColor(0x99, 0x99, 0x99));
        return image;
    }();
    return pattern;
}

} // namespace

void drawCheckerboard(QPainter &painter, const QRect &area)
{
    // The brush origin is moved so that the pattern starts at the area's corner, then put back for
    // the caller's later fills.
    const QPointF origin = painter.brushOrigin();
    painter.setBrushOrigin(area.topLeft());
    painter.fillRect(area, QBrush(tile()));
    painter.setBrushOrigin(origin);
}

QImage overCheckerboard(const QImage &image)
{
    QImage result(image.size(), QImage::Format_RGB32);
    // An image without a size ends here, before a painter is opened on it.
    if (result.isNull())
        return result;
    QPainter painter(&result);
    drawCheckerboard(painter, result.rect());
    painter.drawImage(0, 0, image);
    return result;
}
