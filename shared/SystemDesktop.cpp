// The desktop of this machine: xdg-open for the open operation, xdg-mime for
// the default handler of web pages, desktop entries for its command line.
#include "shared/ArgumentSplit.h"
#include "shared/Desktop.h"
#include "shared/DesktopEntry.h"
#include "shared/ProcessLauncher.h"

#include <string>

namespace
{

// How long the open operation waits for xdg-open before taking a program that
// is still running as a browser under way.
constexpr int OPEN_WAIT_MS = 1500;
constexpr int QUERY_TIMEOUT_MS = 3000;

const std::string commandSuffix = "\\shell\\open\\command";

bool hasScheme(const std::string &address)
{
    const size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = address[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

class SystemDesktop : public Desktop
{
  public:
    int shellOpen(const std::string &address, int) override
    {
        // A bare host name is a web address, as the original platform's shell
        // takes it; the scheme also keeps an address from reading as an option.
        const std::string target = hasScheme(address) ? address : "http://" + address;
        const LaunchResult result = launchDetached({"xdg-open", target}, OPEN_WAIT_MS);
        switch (result.outcome) {
        case LaunchOutcome::StillRunning:
            return OPEN_SUCCEEDED;
        case LaunchOutcome::Exited:
            return result.exitCode == 0 ? OPEN_SUCCEEDED : OPEN_FAILED;
        case LaunchOutcome::NotStarted:
            break;
        }
        return OPEN_FAILED;
    }

    int readDefaultValue(RegistryRoot, const std::string &subKey, std::string &value) override
    {
        if (subKey == ".htm") {
            std::string output;
            if (!runAndCapture({"xdg-mime", "query", "default", "text/html"}, QUERY_TIMEOUT_MS, 4096, output))
                return REGISTRY_NOT_FOUND;
            while (!output.empty() &&
                   (output.back() == '\n' || output.back() == '\r' || output.back() == ' '))
                output.pop_back();
            if (output.empty() || output.find('\n') != std::string::npos)
                return REGISTRY_NOT_FOUND;
            value = output;
            return 0;
        }
        if (subKey.size() > commandSuffix.size() &&
            subKey.compare(subKey.size() - commandSuffix.size(), commandSuffix.size(), commandSuffix) == 0) {
            const std::string id = subKey.substr(0, subKey.size() - commandSuffix.size());
            return desktopEntryCommand(id, desktopEntryFolders(), value) ? 0 : REGISTRY_NOT_FOUND;
        }
        return REGISTRY_NOT_FOUND;
    }

    int startCommandLine(const std::string &commandLine, int) override
    {
        const std::vector<std::string> arguments = splitArguments(commandLine);
        const LaunchResult result = launchDetached(arguments, 0);
        return result.outcome == LaunchOutcome::NotStarted ? OPEN_FAILED : OPEN_SUCCEEDED;
    }
};

} // namespace

Desktop &systemDesktop()
{
    static SystemDesktop desktop;
    return desktop;
}
