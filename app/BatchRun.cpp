#include "app/BatchRun.h"

#include "app/CommandLine.h"
#include "app/FileNamePattern.h"
#include "app/InterruptSignals.h"
#include "app/ParallelExtractor.h"
#include "app/ProgressBar.h"

#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Lists the entries of folder whose names match pattern, in the order the file
// system gives them; "." and "..", and folders, are marked to be skipped. The
// errno value when the folder cannot be read, else 0.
int listFolder(const std::string &folder, const std::string &pattern, std::vector<BatchEntry> &entries)
{
    // opendir needs a real path, but folder itself stays empty so that folder + name below remains
    // a plain relative name.
    const std::string path = folder.empty() ? "." : folder;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(path.c_str()), closedir);
    // Falls back to ENOENT because a result of 0 would be taken for success.
    if (dir == nullptr)
        return errno != 0 ? errno : ENOENT;
    while (const dirent *entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (!matchesFileNamePattern(pattern, name))
            continue;
        bool directory = entry->d_type == DT_DIR;
        // Some file systems give no type, and a link's own type says nothing of its target. stat
        // follows the link, so a link to a folder is skipped and a link to a file is read; a
        // dangling link stays in the list as a file.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {
            };
            directory = stat((folder + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back({name, directory || name == "." || name == ".."});
    }
    return 0;
}

bool hasWildcard(const std::string &pattern)
{
    return pattern.find_first_of("*?") != std::string::npos;
}

class ConsoleReporter : public BatchReporter
{
  public:
    explicit ConsoleReporter(bool quiet) : quiet_(quiet), bar_(stderr, !quiet && isatty(STDERR_FILENO) == 1)
    {
    }

    void failure(const std::string &line) override
    {
        if (!quiet_)
            bar_.message("vextrel: " + line);
    }
    void row(const std::string &line) override { std::printf("%s\n", line.c_str()); }
    void progress(const ProgressCounts &counts) override { bar_.update(counts); }
    void finish() { bar_.clear(); }

  private:
    bool quiet_;
    ProgressBar bar_;
};

// With several workers, the memory one image frees is kept for the next
// rather than given back to the system: giving pages back flushes the
// address caches of every core the workers run on, and taking them again
// faults them in one by one. Blocks up to 32 MiB (the most glibc allows)
// come from the heaps rather than mappings of their own, and a heap keeps up
// to 256 MiB free at its top. The stress file at 15 jobs went from 0.37 s
// to 0.34 s (its system time from 1.05 s to 0.65 s); one job
// keeps the allocator as it is, and its memory with it.
void keepFreedMemory()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

} // namespace

int runBatch(const BatchRequest &request)
{
    ConsoleReporter reporter(request.quiet);
    if (request.unknownFormat)
        reporter.failure("warning: unknown format '" + *request.unknownFormat + "', writing BMP32");

    const std::string filePattern =
        splitPath(request.searchPattern).name + splitPath(request.searchPattern).extension;
    std::vector<BatchEntry> entries;
    if (const int error = listFolder(request.inputFolder, filePattern, entries); error != 0) {
        reporter.failure(request.inputArgument + ": " +
                         (error == ENOENT ? std::string("not found") : std::string(std::strerror(error))));
        return EXIT_SOME_FAILED;
    }
    if (entries.empty()) {
        reporter.failure(request.inputArgument + ": " +
                         (hasWildcard(filePattern) ? "no file matches" : "not found"));
        return EXIT_SOME_FAILED;
    }

    if (request.list)
        std::printf("%s\n", ParallelExtractor::listHeader().c_str());
    if (request.jobs > 1)
        keepFreedMemory();
    InterruptSignals signals;
    ParallelExtractor extractor(request, reporter, signals.flag());
    const bool allDone = extractor.run(entries);
    reporter.finish();
    std::fflush(stdout);
    signals.reraise();
    return allDone ? EXIT_ALL_DONE : EXIT_SOME_FAILED;
}
