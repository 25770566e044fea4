// The two ways the program shows windows: window mode (splash, then the main
// window) and the usage window for a help keyword given with a display.
#pragma once

// Runs the desktop application until its main window closes. fileToOpen (may
// be null) is opened once the main window is shown. Returns the process exit
// code (always 0).
int runWindowMode(int argc, char **argv, const char *fileToOpen = nullptr);

// Shows the usage window modally until it is clicked. Returns 0.
int showUsageWindow(int argc, char **argv);
