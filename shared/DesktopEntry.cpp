/*
 * Finds a .desktop file by id and turns its Exec line into a command line with a %1 placeholder.
 * desktopEntryFolders builds the search list from the environment; desktopEntryCommand walks such
 * a list in order, reads the first file that opens line by line, and passes the Exec value through
 * translateFieldCodes.
 */
#include "shared/DesktopEntry.h"

#include <cstdlib>
#include <fstream>

namespace
{

std::string environment(const char *name)
{
    // An unset variable and an empty one look the same to the callers, which test only for empty.
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string translateFieldCodes(const std::string &exec)
{
    std::string command;
    bool placed = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        // A % at the very end has no code after it and is kept as it is.
        if (exec[i] != '%' || i + 1 >= exec.size()) {
            command += exec[i];
            continue;
        }
        const char code = exec[++i];
        if (code == '%') {
            command += '%';
        } else if (code == 'u' || code == 'U' || code == 'f' || code == 'F') {
            // Only the first document code leaves a placeholder: "app %u %F" becomes "app %1 ".
            if (!placed)
                command += "%1";
            placed = true;
        }
        // Any other field code (%i, %c, %k, deprecated ones) is dropped.
    }
    return command;
}

} // namespace

std::vector<std::string> desktopEntryFolders()
{
    std::vector<std::string> folders;
    std::string home = environment("XDG_DATA_HOME");
    if (home.empty() && !environment("HOME").empty())
        home = environment("HOME") + "/.local/share";
    if (!home.empty())
        folders.push_back(home + "/applications");
    std::string dirs = environment("XDG_DATA_DIRS");
    if (dirs.empty())
        dirs = "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start < dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        // Skips empty parts: "/a::/b" gives /a/applications and /b/applications.
        if (end > start)
            folders.push_back(dirs.substr(start, end - start) + "/applications");
        start = end + 1;
    }
    return folders;
}

bool desktopEntryCommand(const std::string &id, const std::vector<std::string> &folders, std::string &command)
{
    // An id names a file directly; ids never hold a folder of their own.
    if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..")
        return false;
    for (const std::string &folder : folders) {
        std::ifstream file(folder + "/" + id);
        if (!file)
            continue;
        std::string line;
        bool inEntry = false;
        while (std::getline(file, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line.front() == '[') {
                // Exec lines in other groups, such as those of extra actions, do not count.
                inEntry = line == "[Desktop Entry]";
                continue;
            }
            if (inEntry && line.rfind("Exec", 0) == 0) {
                size_t pos = 4;
                while (pos < line.size() && line[pos] == ' ')
                    ++pos;
                // Requiring = right after the key and its spaces rejects longer keys that merely
                // begin with Exec.
                if (pos < line.size() && line[pos] == '=') {
                    ++pos;
                    while (pos < line.size() && line[pos] == ' ')
                        ++pos;
                    command = translateFieldCodes(line.substr(pos));
                    return !command.empty();
                }
            }
        }
        return false; // the first entry found hides the others
    }
    return false;
}
