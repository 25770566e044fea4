/*
 * Works out the help window's frame from plain rectangles, without touching a window.
 */
#include "app/window/HelpPlacement.h"

#include <algorithm>

QRect helpPlacement(const QRect &main, QSize help, const QRect &screen)
{
    const QSize size = help.boundedTo(screen.size());
    int left = 0;
    // QRect::right() is the last column inside, hence the + 1: a main window over columns 100 to
    // 899 puts help at 900, and 648 columns then end before 1548.
    if (main.right() + 1 + size.width() <= screen.right() + 1)
        left = main.right() + 1;
    else if (main.left() - size.width() >= screen.left())
        left = main.left() - size.width();
    else
        left = screen.right() + 1 - size.width();
    const int top = std::clamp(main.top(), screen.top(), screen.bottom() + 1 - size.height());
    return {QPoint(left, top), size};
}
