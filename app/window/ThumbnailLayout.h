// ThumbnailLayout: where the thumbnails sit in their scroll box. Frames of
// 100 x 100 pixels stand in cells 110 pixels apart, filled row by row from a
// margin of 10 pixels.
#pragma once

#include <QPoint>
#include <QSize>

namespace ThumbnailLayout
{

constexpr int frameSize = 100;
constexpr int cellPitch = 110;
constexpr int margin = 10;

// Thumbnails per row for a view of the given width: as many whole columns as
// fit with the margin on both sides, at least one.
int columnsForWidth(int width);

// The narrowest view that shows one column without clipping it.
constexpr int oneColumnWidth = cellPitch + margin;

// The top-left corner of thumbnail index in scroll-box coordinates.
QPoint framePosition(int index, int columns);

// The size of the area that holds count thumbnails, margins included.
QSize contentSize(int count, int columns);

// The vertical scroll position that brings the row of the selected thumbnail
// into a view of viewHeight pixels scrolled to position: unchanged when the row
// is visible, the row's top when it lies above, and far enough down to show it
// with its margin when it lies below.
int scrollPositionFor(int selectedIndex, int columns, int position, int viewHeight);

} // namespace ThumbnailLayout
