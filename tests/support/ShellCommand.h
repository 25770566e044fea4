// Running shell command lines from tests (fixed test paths only).
#pragma once

#include <string>

// text in single quotes for a shell command line (text holds no single quote).
std::string shellQuote(const std::string &text);

// Runs command with /bin/sh and returns its exit status (-1 when it did not
// exit normally), with its standard output in output when given.
int runShell(const std::string &command, std::string *output = nullptr);
