#include "app/window/ImagePrinting.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

QRect printRectangle(QSize image, QSize page)
{
    const int left = std::max(0, (page.width() - image.width()) / 2);
    const int top = std::max(0, (page.height() - image.height()) / 2);
    return {left, top, std::min(image.width(), page.width()), std::min(image.height(), page.height())};
}

bool printImage(QPrinter &printer, const QImage &image)
{
    if (image.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect target = printRectangle(image.size(), QSize(printer.width(), printer.height()));
    painter.drawImage(target, image);
    const bool ended = painter.end();
    return ended && printer.printerState() != QPrinter::Error;
}
