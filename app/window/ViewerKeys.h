// ViewerKeys: what a key pressed in the image viewer does. Plus and minus (of
// the main keyboard or the keypad) zoom in steps of 10 percent between 20 and
// 500; the up and down arrows (or keypad 8 and 2) move to the previous or next
// image, Home and End to the first and last, Page Up and Page Down by a page
// of thumbnails.
#pragma once

#include <Qt>

enum class ViewerKey {
    None,
    ZoomIn,
    ZoomOut,
    Previous,
    Next,
    First,
    Last,
    PageUp,
    PageDown,
};

ViewerKey viewerKeyFor(int key, Qt::KeyboardModifiers modifiers);

// The zoom factor in percent after the key; unchanged for other keys and at the limits.
int zoomAfter(int zoom, ViewerKey key);

// Whether key zooms.
bool isZoomKey(ViewerKey key);

// The thumbnail the key moves to from selected among count thumbnails, or -1
// when it moves nowhere. pageStep: thumbnails in a page of the list (at least 1).
int navigationTarget(int selected, int count, ViewerKey key, int pageStep = 1);
