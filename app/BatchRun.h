// The batch run: extracts every image of every PDF file that a request names
// into numbered image files, or lists them.
#pragma once

#include "app/BatchRequest.h"

// Exit statuses of the program.
constexpr int EXIT_ALL_DONE = 0;    // every matched file read, every image written
constexpr int EXIT_SOME_FAILED = 1; // a file, an image or the match failed
constexpr int EXIT_BAD_COMMAND = 2; // a command line that cannot be understood

// Carries out the request and returns the exit status. Failures go to
// standard error as "vextrel: FILE: reason", a progress bar too when it is a
// terminal (neither with request.quiet); --list rows go to standard output.
// A run interrupted by SIGINT or SIGTERM finishes the files it is writing and
// then ends by that signal.
int runBatch(const BatchRequest &request);
