// Checkerboard: the grey squares that show through the transparent parts of
// a masked image, in the viewer and in the thumbnails.
#pragma once

#include <QImage>
#include <QRect>

class QPainter;

// Fills area with squares of 8 pixels, aligned to area's corner.
void drawCheckerboard(QPainter &painter, const QRect &area);

// image composed over the checkerboard, without an alpha channel.
QImage overCheckerboard(const QImage &image);
