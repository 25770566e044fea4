/*
 * Opens an address through a Desktop in two stages: the default open operation, then, if that
 * gives 32 or less, a command line looked up in two steps, from .htm to a handler name and from
 * that name to its command. The overloads without a Desktop pass systemDesktop() to those that
 * take one.
 */
#include "shared/OpenUrl.h"

int readRegistryDefault(RegistryRoot root, const std::string &subKey, std::string &out, Desktop &desktop)
{
    std::string value;
    const int result = desktop.readDefaultValue(root, subKey, value);
    if (result != 0)
        return result;
    // The terminator counts, so 259 characters still fit and 260 do not; out is left alone on
    // failure.
    if (value.size() + 1 > MAX_DEFAULT_VALUE)
        return REGISTRY_NOT_FOUND;
    out = value;
    return 0;
}

int readRegistryDefault(RegistryRoot root, const std::string &subKey, std::string &out)
{
    return readRegistryDefault(root, subKey, out, systemDesktop());
}

std::string composeBrowserCommand(const std::string &registeredLine, const std::string &address)
{
    std::string line = registeredLine;
    const size_t quoted = line.find("\"%1\"");
    if (quoted != std::string::npos) {
        // Text after the placeholder goes too: app "%1" -x with address A gives app, two spaces
        // and A.
        line.resize(quoted);
    } else {
        const size_t bare = line.find("%1");
        if (bare != std::string::npos)
            line.resize(bare);
    }
    return line + " " + address;
}

int openUrl(const std::string &address, int showCommand, Desktop &desktop)
{
    const int shellResult = desktop.shellOpen(address, showCommand);
    if (shellResult > 32)
        return shellResult;

    std::string documentClass;
    // From here each failed lookup returns the first error, not its own.
    if (readRegistryDefault(RegistryRoot::ClassesRoot, ".htm", documentClass, desktop) != 0)
        return shellResult;
    std::string registeredLine;
    if (readRegistryDefault(RegistryRoot::ClassesRoot, documentClass + "\\shell\\open\\command",
                            registeredLine, desktop) != 0)
        return shellResult;

    const std::string commandLine = composeBrowserCommand(registeredLine, address);
    // The composed line must fit the fixed buffer it is built in; a longer one
    // is refused rather than cut, so no truncated address is ever opened.
    if (commandLine.size() + 1 > MAX_COMMAND_LINE)
        return shellResult;
    return desktop.startCommandLine(commandLine, showCommand);
}

int openUrl(const std::string &address, int showCommand)
{
    return openUrl(address, showCommand, systemDesktop());
}
