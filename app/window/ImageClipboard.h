// ImageClipboard: the viewed image on the clipboard, offered as PNG and BMP
// files and as Qt's own image type.
#pragma once

#include <QImage>

#include <memory>

class QMimeData;

// The clipboard contents for image: "image/png", "image/bmp" and the image
// itself. Null when the image is null or cannot be encoded.
std::unique_ptr<QMimeData> imageMimeData(const QImage &image);

// Replaces the clipboard's contents with the image. False when nothing was placed.
bool copyImageToClipboard(const QImage &image);
