// HelpPlacement: where the help window opens, so that it sits beside the main
// window instead of over it, and always wholly on the screen.
#pragma once

#include <QRect>
#include <QSize>

// The help window's frame for a window of size help beside the main window's
// frame main on a screen whose free area is screen: to the right of main
// where it fits, else to its left, else against the screen's right edge;
// at main's top, moved up as far as needed to stay on the screen, and made
// smaller where the screen is smaller than help.
QRect helpPlacement(const QRect &main, QSize help, const QRect &screen);
