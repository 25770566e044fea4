// Entry point of Vextrel. Without arguments (or with --open FILE) it loads the
// window library and shows the desktop window; with an input path it runs a
// batch extraction and ends, loading no GUI library.
#include "app/BatchRun.h"
#include "app/CommandLine.h"
#include "app/FileVersion.h"
#include "app/TeardownHelper.h"
#include "app/UsableCores.h"
#include "app/UsageText.h"
#include "app/WindowLoader.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include <sys/resource.h>

namespace
{

// A variable that is set but empty counts as no display. Only the environment is read; no
// connection is tried.
bool displayAvailable()
{
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

void printLines(const std::string_view *lines, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        std::printf("%.*s\n", static_cast<int>(lines[i].size()), lines[i].data());
}

int openWindow(int argc, char **argv, const char *fileToOpen)
{
    std::string error;
    const int status = runLoadedWindow(argc, argv, fileToOpen, error);
    // A negative status stands for a window that could not be loaded, with the reason in error.
    // Other values are the window's own exit code and pass through.
    if (status < 0) {
        std::fprintf(stderr, "vextrel: %s\n", error.c_str());
        std::fputs(
            "Give a PDF file or folder to extract its images without the window; see vextrel --help.\n",
            stderr);
        return EXIT_SOME_FAILED;
    }
    return status;
}

// Memory the batch run took, at its peak, past which its return to the
// kernel is left to a helper process (see startTeardownHelper): less is
// given back in a millisecond or two (about 0.1 ms a MiB here), too little
// for a process of its own.
constexpr long teardownHelperKiB = 16 << 10;

int endBatch(int status)
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0 && usage.ru_maxrss >= teardownHelperKiB)
        startTeardownHelper();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return openWindow(argc, argv, nullptr);

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedCommandLine parsed = parseCommandLine(arguments, usableCores());

    if (const auto *usage = std::get_if<UsageRequest>(&parsed)) {
        std::string error;
        if (!usage->withOptions && displayAvailable() && showLoadedUsageWindow(argc, argv, error))
            return EXIT_ALL_DONE;
        printLines(usageLines.data(), usageLines.size());
        if (usage->withOptions)
            printLines(optionLines.data(), optionLines.size());
        return EXIT_ALL_DONE;
    }
    if (std::holds_alternative<VersionRequest>(parsed)) {
        const std::string version = fileVersionText("/proc/self/exe");
        std::printf("vextrel %s\n", version.empty() ? "(unknown version)" : version.c_str());
        return EXIT_ALL_DONE;
    }
    if (const auto *error = std::get_if<CommandLineError>(&parsed)) {
        std::fprintf(stderr, "vextrel: %s\nTry 'vextrel --help' for the options.\n", error->message.c_str());
        return EXIT_BAD_COMMAND;
    }
    if (const auto *window = std::get_if<WindowRequest>(&parsed)) {
        // The window sees only the program's name, not the batch options.
        return openWindow(1, argv, window->fileToOpen.c_str());
    }
    return endBatch(runBatch(std::get<BatchRequest>(parsed)));
}
