/*
 * Computes where an image goes on the page and paints it there in a single drawImage call, which
 * scales the image to the target rectangle.
 */
#include "app/window/ImagePrinting.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

QRect printRectangle(QSize image, QSize page)
{
    // An image of 1200 x 400 on a page of 1000 x 800 gives left 0, top 200 and a size of 1000 x
    // 400: only the width is squeezed.
    const int left = std::max(0, (page.width() - image.width()) / 2);
    const int top = std::max(0, (page.height() - image.height()) / 2);
    return {left, top, std::min(image.width(), page.width()), std::min(image.height(), page.height())};
}

QRect fitToPageRectangle(QSize image, QSize page)
{
    if (image.isEmpty() || page.isEmpty())
        return {};
    // An image of 200 x 100 on the same page grows to 1000 x 500, with 150 rows free above and
    // below.
    const QSize fitted = image.scaled(page, Qt::KeepAspectRatio);
    return {(page.width() - fitted.width()) / 2, (page.height() - fitted.height()) / 2, fitted.width(),
            fitted.height()};
}

bool printImage(QPrinter &printer, const QImage &image, bool fitToPage)
{
    if (image.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QSize page(printer.width(), printer.height());
    const QRect target =
        fitToPage ? fitToPageRectangle(image.size(), page) : printRectangle(image.size(), page);
    painter.drawImage(target, image);
    // The job is finished by end(), so the printer's state is read only after it.
    const bool ended = painter.end();
    return ended && printer.printerState() != QPrinter::Error;
}
