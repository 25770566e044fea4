/*
 * Computes thumbnail positions and scroll offsets from a fixed cell grid, without state or
 * widgets.
 */
#include "app/window/ThumbnailLayout.h"

#include <algorithm>

namespace ThumbnailLayout
{

int columnsForWidth(int width)
{
    return std::max(1, (width - margin) / cellPitch);
}

QPoint framePosition(int index, int columns)
{
    columns = std::max(1, columns);
    return {(index % columns) * cellPitch + margin, (index / columns) * cellPitch + margin};
}

QSize contentSize(int count, int columns)
{
    columns = std::max(1, columns);
    if (count <= 0)
        return {0, 0};
    // Rounds up: 7 thumbnails in 3 columns take 3 rows.
    const int rows = (count + columns - 1) / columns;
    const int used = std::min(count, columns);
    return {used * cellPitch + margin, rows * cellPitch + margin};
}

int scrollPositionFor(int selectedIndex, int columns, int position, int viewHeight)
{
    if (selectedIndex < 0)
        return position;
    const int top = (selectedIndex / std::max(1, columns)) * cellPitch;
    if (top < position)
        return top;
    // For example, row 1 (top 110) in a 200-pixel view at position 0 ends at 220, so the view
    // scrolls to 30.
    if (position + viewHeight < top + cellPitch)
        return top - viewHeight + cellPitch + margin;
    return position;
}

} // namespace ThumbnailLayout
