// ImagePrinting: printing the viewed image, centred on the printable area:
// one image pixel per printer pixel (the default), or fitted to the page.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

class QPrinter;

// Where an image of the given size goes on a printable area of page pixels:
// centred, and squeezed along an axis only where it is larger than the page
// along it (each axis on its own).
QRect printRectangle(QSize image, QSize page);

// The largest rectangle of the image's proportions that fits the page,
// centred (a small image is enlarged).
QRect fitToPageRectangle(QSize image, QSize page);

// Prints the image as one page on printer, placed by printRectangle (or by
// fitToPageRectangle when fitToPage) over the printer's printable area in
// device pixels. False when the job cannot be started or the printer reports
// an error.
bool printImage(QPrinter &printer, const QImage &image, bool fitToPage = false);
