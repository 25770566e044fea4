#include "app/window/ViewerKeys.h"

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
    if (key == ViewerKey::ZoomIn && zoom < 500)
        return zoom + 10;
    if (key == ViewerKey::ZoomOut && zoom > 20)
        return zoom - 10;
    return zoom;
}

int navigationTarget(int selected, int count, ViewerKey key)
{
    int target = selected;
    if (key == ViewerKey::Previous)
        target = selected - 1;
    else if (key == ViewerKey::Next)
        target = selected + 1;
    if (target == selected || target < 0 || target >= count)
        return -1;
    return target;
}
