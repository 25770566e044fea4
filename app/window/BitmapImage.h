// BitmapImage: a bitmap as a QImage for drawing, copying and printing.
#pragma once

#include "filters/Bitmap.h"

#include <QImage>

// A copy of the bitmap, top row first: 1, 4 and 8 bits become an indexed image
// whose table is padded with black where the bitmap's table is short, 16 bits
// are read as 5-5-5, 24 and 32 bits as blue-green-red(-unused). A bitmap with
// an opacity plane gives an image with an alpha channel. A null image
// for a bitmap that is not well formed (unknown depth, size that is not
// positive, fewer pixel bytes than its rows need).
QImage bitmapToImage(const Bitmap &bitmap);
