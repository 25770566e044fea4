// WindowShape: the outline of a window made from its picture. The colour of
// the picture's top-left pixel is the background key; every other pixel
// belongs to the window.
#pragma once

#include <QRegion>

class QImage;

// The union, row by row, of the horizontal runs of pixels whose colour differs
// from the top-left pixel's colour. A run starts at the first such pixel and
// ends before the next pixel of the key colour, or at the right edge (the last
// column included); every run is one pixel high. An empty picture gives an
// empty region.
QRegion windowShape(const QImage &picture);
