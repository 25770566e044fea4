// Opening a web address in the user's browser; shared by Vextrel and Sivelton.
#pragma once

#include "shared/Desktop.h"

#include <string>

// Longest command line (terminator included) that the fallback composes.
constexpr size_t MAX_COMMAND_LINE = 520;
// Longest default value (terminator included) read from the handler lookup.
constexpr size_t MAX_DEFAULT_VALUE = 260;

// Opens address (a host name without scheme is taken as a web address). First
// the desktop's open operation; when that fails, the command line registered
// for web pages with the address appended. Returns the open operation's result
// when it succeeds (above 32), else the command line's result, or the open
// operation's failure value when no command line could be composed.
int openUrl(const std::string &address, int showCommand);
int openUrl(const std::string &address, int showCommand, Desktop &desktop);

// Reads the default value of subKey into out: 0 on success, else an error
// code. A value that does not fit in MAX_DEFAULT_VALUE bytes counts as not found.
int readRegistryDefault(RegistryRoot root, const std::string &subKey, std::string &out);
int readRegistryDefault(RegistryRoot root, const std::string &subKey, std::string &out, Desktop &desktop);

// The browser command line with the address put in: cut at a quoted "%1" (at
// its opening quotation mark) or at a bare %1, then " " and the address.
std::string composeBrowserCommand(const std::string &registeredLine, const std::string &address);
