// Reading the command line of a desktop entry (a .desktop file).
#pragma once

#include <string>
#include <vector>

// The folders that hold desktop entries, most important first
// ($XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS/applications).
std::vector<std::string> desktopEntryFolders();

// The Exec line of the [Desktop Entry] group of the entry named id (for
// example "firefox.desktop"), found in folders, with the document field codes
// %u %U %f %F turned into the placeholder %1, %% into %, and the other field
// codes dropped. False when there is no such entry or it has no Exec line.
bool desktopEntryCommand(const std::string &id, const std::vector<std::string> &folders,
                         std::string &command);
