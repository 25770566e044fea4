/*
 * Finds the window library at run time, loads it with dlopen and calls into it by function name.
 * Both public entry points go through openLibrary, which walks the candidate list, and then look
 * up one symbol with dlsym. Each failed step fills error before returning.
 */
#include "app/WindowLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace
{

constexpr const char *libraryName = "libvextrel-window.so";

using WindowRun = int (*)(int argc, char **argv, const char *fileToOpen);
using UsageRun = int (*)(int argc, char **argv);

std::string executableFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminator, so the text is built from the returned length. On failure the
    // folder is empty and only the installed path remains a candidate.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    const std::string executable(path, static_cast<size_t>(length));
    const size_t slash = executable.rfind('/');
    return slash == std::string::npos ? std::string() : executable.substr(0, slash + 1);
}

// The first candidate that loads, or null with error set. The handle stays
// open for the life of the process: Qt cannot be unloaded safely.
void *openLibrary(std::string &error)
{
    error.clear();
    for (const std::string &candidate : windowLibraryCandidates()) {
        // An absent candidate is skipped, but one that exists and fails to load ends the search,
        // so the loader's own reason is reported.
        if (access(candidate.c_str(), F_OK) != 0)
            continue;
        // RTLD_NOW resolves the symbols here, so a missing one shows up as an error now and not in
        // the middle of a window run.
        if (void *handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return handle;
        const char *reason = dlerror();
        error = candidate + ": " + (reason != nullptr ? reason : "cannot be loaded");
        return nullptr;
    }
    error = std::string(libraryName) + " not found beside the program or in " + VEXTREL_INSTALL_LIBDIR +
            "; the window is not installed";
    return nullptr;
}

} // namespace

std::vector<std::string> windowLibraryCandidates()
{
    std::vector<std::string> candidates;
    const std::string folder = executableFolder();
    if (!folder.empty()) {
        candidates.push_back(folder + libraryName);
        candidates.push_back(folder + "../" + VEXTREL_RELATIVE_LIBDIR + "/" + libraryName);
    }
    candidates.push_back(std::string(VEXTREL_INSTALL_LIBDIR) + "/" + libraryName);
    return candidates;
}

int runLoadedWindow(int argc, char **argv, const char *fileToOpen, std::string &error)
{
    void *library = openLibrary(error);
    if (library == nullptr)
        return -1;
    // The cast fixes the signature by hand: nothing checks it against the library, so WindowRun
    // must change together with the exported function.
    const auto run = reinterpret_cast<WindowRun>(dlsym(library, "vextrel_window_run"));
    if (run == nullptr) {
        error = std::string(libraryName) + " has no entry point vextrel_window_run";
        return -1;
    }
    return run(argc, argv, fileToOpen);
}

bool showLoadedUsageWindow(int argc, char **argv, std::string &error)
{
    void *library = openLibrary(error);
    if (library == nullptr)
        return false;
    const auto run = reinterpret_cast<UsageRun>(dlsym(library, "vextrel_window_usage"));
    if (run == nullptr) {
        error = std::string(libraryName) + " has no usage window";
        return false;
    }
    // The exit code is dropped: true means only that the function was found and called.
    run(argc, argv);
    return true;
}
