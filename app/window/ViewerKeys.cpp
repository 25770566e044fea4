/*
 * Maps key presses to viewer commands and works out the zoom or thumbnail index they lead to.
 * viewerKeyFor picks the command; zoomAfter and navigationTarget then compute from the values
 * passed in and change nothing themselves.
 */
#include "app/window/ViewerKeys.h"

#include <algorithm>

ViewerKey viewerKeyFor(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    switch (key) {
    // The main keyboard's plus key carries "=" unshifted.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return ViewerKey::ZoomIn;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return ViewerKey::ZoomOut;
    case Qt::Key_Up:
        return ViewerKey::Previous;
    case Qt::Key_Down:
        return ViewerKey::Next;
    case Qt::Key_Home:
        return ViewerKey::First;
    case Qt::Key_End:
        return ViewerKey::Last;
    case Qt::Key_PageUp:
        return ViewerKey::PageUp;
    case Qt::Key_PageDown:
        return ViewerKey::PageDown;
    // With Num Lock on, the keypad's arrow keys arrive as digits; the modifier tells them from the
    // main row.
    case Qt::Key_8:
        return keypad ? ViewerKey::Previous : ViewerKey::None;
    case Qt::Key_2:
        return keypad ? ViewerKey::Next : ViewerKey::None;
    default:
        return ViewerKey::None;
    }
}

int zoomAfter(int zoom, ViewerKey key)
{
    // Steps of 10 between 20 and 500: starting from a multiple of 10 in that range, the zoom
    // cannot leave it.
    if (key == ViewerKey::ZoomIn && zoom < 500)
        return zoom + 10;
    if (key == ViewerKey::ZoomOut && zoom > 20)
        return zoom - 10;
    return zoom;
}

bool isZoomKey(ViewerKey key)
{
    return key == ViewerKey::ZoomIn || key == ViewerKey::ZoomOut;
}

int navigationTarget(int selected, int count, ViewerKey key, int pageStep)
{
    pageStep = std::max(1, pageStep);
    int target = selected;
    switch (key) {
    case ViewerKey::Previous:
        target = selected - 1;
        break;
    case ViewerKey::Next:
        target = selected + 1;
        break;
    case ViewerKey::First:
        target = 0;
        break;
    case ViewerKey::Last:
        target = count - 1;
        break;
    case ViewerKey::PageUp:
        target = std::max(0, selected - pageStep);
        break;
    case ViewerKey::PageDown:
        target = std::min(count - 1, selected + pageStep);
        break;
    default:
        break;
    }
    // -1 means no move. With 10 images and a step of 5, PageDown from 8 gives 9, and from 9 gives
    // -1. With nothing selected (-1), Next leads to 0; an empty list has no target.
    if (target == selected || target < 0 || target >= count)
        return -1;
    return target;
}
