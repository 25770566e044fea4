#include "app/TeardownHelper.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

constexpr size_t helperStackBytes = size_t(64) << 10;

// ThreadSanitizer's runtime cannot run code in a process that shares its
// memory without being a thread it made: the helper crashed there.
#if defined(__SANITIZE_THREAD__)
constexpr bool helperRuns = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool helperRuns = false;
#else
constexpr bool helperRuns = true;
#endif
#else
constexpr bool helperRuns = true;
#endif

// Valgrind ends the program it runs, as unsupported, when that program
// starts a process sharing its memory without being a thread; the program
// it runs has Valgrind's own libraries preloaded.
bool underValgrind()
{
    const char *preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

// The helper's whole life: it shares the program's memory and nothing else
// it needs, and touches none of it but this function's stack and the
// program's id. Killed when the program's thread that started it ends, it
// is then the last user of the memory and gives it back. It never flushes
// the program's streams: returning from here ends it with the exit system
// call, not exit().
int holdMemory(void *program)
{
    // A copy of the program's open files: closed, so that a pipe the
    // program writes to ends when the program does.
    syscall(SYS_close_range, 0U, ~0U, 0U);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have ended before the signal was asked for.
    if (getppid() != *static_cast<const pid_t *>(program))
        return 0;
    for (;;)
        pause();
}

} // namespace

pid_t startTeardownHelper()
{
    if (!helperRuns || underValgrind())
        return -1;
    static pid_t program = 0;
    program = getpid();
    void *stack = mmap(nullptr, helperStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED)
        return -1;
    // No signal on its end: the program is gone by then, and whoever adopts
    // it collects it.
    const pid_t helper = clone(holdMemory, static_cast<char *>(stack) + helperStackBytes, CLONE_VM, &program);
    if (helper < 0)
        munmap(stack, helperStackBytes);
    return helper;
}
