// The entry point of the window library (libvextrel-window.so), which the
// program loads at run time when it shows its window, so that a batch run
// needs neither Qt nor a display.
#pragma once

extern "C" {

// Runs the desktop window until it closes and returns the process exit code.
// fileToOpen (may be null) is opened as soon as the main window is shown.
int vextrel_window_run(int argc, char **argv, const char *fileToOpen);

// Shows the usage window until it is clicked; for a help keyword given with a display.
int vextrel_window_usage(int argc, char **argv);

// The type to look the entry point up with dlsym.
using VextrelWindowRun = int (*)(int argc, char **argv, const char *fileToOpen);
}
