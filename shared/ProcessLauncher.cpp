/*
 * Runs programs by fork and execv, with arguments passed as a list and no shell in between. Both
 * launchers resolve the name through findProgram and build the argument array before forking, so
 * that the child has no memory to allocate for it. launchDetached puts a middle process between
 * caller and program and learns the outcome through a pipe; runAndCapture keeps the program as its
 * direct child, reads its standard output against a deadline and reaps it.
 */
#include "shared/ProcessLauncher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace
{

using Clock = std::chrono::steady_clock;

// The pointers lead into the strings of arguments, so that vector must outlive the result and stay
// unchanged; execv needs the null at the end.
std::vector<char *> argumentPointers(std::vector<std::string> &arguments)
{
    std::vector<char *> pointers;
    pointers.reserve(arguments.size() + 1);
    for (std::string &argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return pointers;
}

bool isExecutable(const std::string &path)
{
    struct stat info {
    };
    // Directories can pass the X_OK test too, hence the check for a regular file.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

void sleepMilliseconds(int ms)
{
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

// Waits for child up to ms; true with its status when it ended.
bool waitWithTimeout(pid_t child, int ms, int &status)
{
    // Looks before it sleeps, so a wait of 0 still checks once; with 15 it checks at about 0, 10
    // and 20 ms.
    for (int waited = 0;; waited += 10) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return true;
        if (done < 0 && errno != EINTR)
            return false;
        if (waited >= ms)
            return false;
        sleepMilliseconds(10);
    }
}

bool readAll(int fd, void *buffer, size_t size)
{
    auto *bytes = static_cast<char *>(buffer);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        // A pipe closed before size bytes came counts as failure, so half a message is never used.
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string findProgram(const std::string &program)
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos)
        return isExecutable(program) ? program : std::string();
    const char *path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The <= lets an empty last part through: "/bin:" tries /bin, then the current directory,
    // which is what an empty PATH part means.
    while (start <= directories.size()) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos)
            end = directories.size();
        std::string candidate = end > start ? directories.substr(start, end - start) : std::string(".");
        candidate.push_back('/');
        candidate.append(program);
        if (isExecutable(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

LaunchResult launchDetached(const std::vector<std::string> &arguments, int waitMilliseconds)
{
    LaunchResult result;
    if (arguments.empty())
        return result;
    std::vector<std::string> argv = arguments;
    argv[0] = findProgram(arguments[0]);
    if (argv[0].empty())
        return result;
    std::vector<char *> pointers = argumentPointers(argv);

    // An intermediate child starts the program and reports what became of it
    // through a pipe, then ends; the program is left to init, so it is never a
    // zombie of ours however long it runs. Only async-signal-safe calls follow
    // the forks.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return result;
    const pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        return result;
    }
    if (middle == 0) {
        close(report[0]);
        int execErrors[2];
        if (pipe2(execErrors, O_CLOEXEC) != 0)
            _exit(1);
        const pid_t program = fork();
        if (program == 0) {
            close(execErrors[0]);
            // A session of its own detaches the program from the caller's terminal.
            setsid();
            execv(pointers[0], pointers.data());
            const int error = errno;
            (void)!write(execErrors[1], &error, sizeof error);
            _exit(127);
        }
        // With this copy closed, a successful execv closes the last write end (O_CLOEXEC) and the
        // read below returns 0; a failed one delivers errno instead, and the outcome stays
        // NotStarted.
        close(execErrors[1]);
        int message[2] = {static_cast<int>(LaunchOutcome::NotStarted), -1};
        int execError = 0;
        if (program > 0 && read(execErrors[0], &execError, sizeof execError) != sizeof execError) {
            int status = 0;
            if (waitWithTimeout(program, waitMilliseconds, status)) {
                message[0] = static_cast<int>(LaunchOutcome::Exited);
                // An end by signal has no exit status and is reported as 128.
                message[1] = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            } else {
                message[0] = static_cast<int>(LaunchOutcome::StillRunning);
            }
        }
        (void)!write(report[1], message, sizeof message);
        // _exit skips the exit handlers and stdio buffers copied from the caller.
        _exit(0);
    }
    // Otherwise readAll would never see the end of the pipe if the middle process died without
    // writing.
    close(report[1]);
    int message[2] = {0, -1};
    const bool got = readAll(report[0], message, sizeof message);
    close(report[0]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    if (got) {
        result.outcome = static_cast<LaunchOutcome>(message[0]);
        result.exitCode = message[1];
    }
    return result;
}

bool runAndCapture(const std::vector<std::string> &arguments, int timeoutMilliseconds, size_t maxBytes,
                   std::string &output)
{
    output.clear();
    if (arguments.empty())
        return false;
    std::vector<std::string> argv = arguments;
    argv[0] = findProgram(arguments[0]);
    if (argv[0].empty())
        return false;
    std::vector<char *> pointers = argumentPointers(argv);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    close(out[1]);

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        // Recomputed from a fixed deadline, so that neither signals nor a steady trickle of output
        // extends the time for reading.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        struct pollfd ready = {out[0], POLLIN, 0};
        const int n = poll(&ready, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            timedOut = n == 0;
            break;
        }
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Output past maxBytes is read and dropped; left in the pipe, it could fill it and block
        // the program.
        if (output.size() < maxBytes)
            output.append(buffer, std::min(static_cast<size_t>(got), maxBytes - output.size()));
    }
    close(out[0]);
    // The kill comes before waitpid, which would otherwise wait for as long as the program runs.
    if (timedOut)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A failed execv ends the child with 127 and so gives false here.
    return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
