// Starting programs without a shell.
#pragma once

#include <string>
#include <vector>

enum class LaunchOutcome {
    NotStarted,   // the program could not be found or executed
    Exited,       // it ended within the wait; exitCode holds its status
    StillRunning, // it was still running when the wait ended; it goes on detached
};

struct LaunchResult {
    LaunchOutcome outcome = LaunchOutcome::NotStarted;
    int exitCode = -1;
};

// The full path of program (searched in PATH when it holds no "/"), or empty.
std::string findProgram(const std::string &program);

// Starts arguments[0] with the given arguments, detached from this process (it
// is never left as a zombie), and waits at most waitMilliseconds for it to end.
LaunchResult launchDetached(const std::vector<std::string> &arguments, int waitMilliseconds);

// Runs a program, collects at most maxBytes of its standard output and waits
// at most timeoutMilliseconds for it. False when it cannot be started, fails
// or runs too long.
bool runAndCapture(const std::vector<std::string> &arguments, int timeoutMilliseconds, size_t maxBytes,
                   std::string &output);
