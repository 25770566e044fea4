// WindowLoader: the desktop window lives in libvextrel-window.so, which the
// program loads only when it shows a window, so that a batch run maps no GUI
// library. The library is looked for beside the running executable (a build
// folder, or an install that keeps both in one folder), then in the
// installation's library folder.
#pragma once

#include <string>
#include <vector>

// The places looked in, in order.
std::vector<std::string> windowLibraryCandidates();

// Loads the library and runs the window; returns its exit code. Returns -1
// with error set when the library or its entry point cannot be found.
int runLoadedWindow(int argc, char **argv, const char *fileToOpen, std::string &error);

// Shows the usage window when the loaded library has one; returns false
// (error set) when it cannot, so the caller can print the text instead.
bool showLoadedUsageWindow(int argc, char **argv, std::string &error);
