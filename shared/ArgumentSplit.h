// Splitting a command line into arguments: white space separates them, double
// quotes group words containing spaces and are removed.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> splitArguments(const std::string &commandLine);
