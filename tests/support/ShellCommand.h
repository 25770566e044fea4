// Running shell command lines from tests (fixed test paths only).
#pragma once

#include <string>

// text quoted for a shell command line: in single quotes, each of its own
// single quotes written as '\''.
std::string shellQuote(const std::string &text);

// Runs command with /bin/sh and returns its exit status (-1 when it did not
// exit normally), with its standard output in output when given.
int runShell(const std::string &command, std::string *output = nullptr);
