// Entry point of Vextrel. Without arguments it starts the desktop window; with
// arguments it runs a batch extraction (or shows the usage text) and ends,
// creating no window for the batch run.
#include "app/BatchRun.h"
#include "app/CommandLine.h"
#include "app/UsageText.h"

#ifdef VEXTREL_HAS_WINDOW
#include "app/window/WindowMode.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

namespace
{

#ifdef VEXTREL_HAS_WINDOW
bool displayAvailable()
{
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}
#endif

void printUsage()
{
    for (std::string_view line : usageLines)
        std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
#ifdef VEXTREL_HAS_WINDOW
        runWindowMode(argc, argv);
#else
        std::fputs("Vextrel was built without its window; give a PDF file or folder to extract.\n", stderr);
#endif
        return 0;
    }

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto parsed = parseCommandLine(arguments);
    if (std::holds_alternative<UsageRequest>(parsed)) {
#ifdef VEXTREL_HAS_WINDOW
        if (displayAvailable()) {
            showUsageWindow(argc, argv);
            return 0;
        }
#endif
        printUsage();
        return 0;
    }
    // The batch run reports nothing on the console: the reader's own messages
    // about damaged files ("parse error") would otherwise reach the terminal.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::fclose(stdout);
    runBatch(std::get<BatchRequest>(parsed));
    return 0;
}
