#include "app/window/WindowEntry.h"

#include "app/window/WindowMode.h"

#include <exception>

extern "C" int vextrel_window_run(int argc, char **argv, const char *fileToOpen)
{
    // Nothing may unwind into the loading program, which may not be C++.
    try {
        return runWindowMode(argc, argv, fileToOpen);
    } catch (...) {
        return 1;
    }
}

extern "C" int vextrel_window_usage(int argc, char **argv)
{
    try {
        return showUsageWindow(argc, argv);
    } catch (...) {
        return 1;
    }
}
