#include "app/TeardownHelper.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The state letter of /proc/PID/stat, or 0 when there is no such process.
char processState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? char(0) : line[close + 2];
}

// The helper closes its copy of the program's files at once, lives while the
// program does, and is killed when the program ends. The test adopts it as
// the program's orphan to see it end.
TEST(TeardownHelperTest, HoldsNoFileAndEndsWithTheProgram)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int out[2];
    int hold[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        close(out[0]);
        close(hold[1]);
        const pid_t helper = startTeardownHelper();
        const bool told = write(out[1], &helper, sizeof helper) == sizeof helper;
        close(out[1]);
        // Runs on until the test lets it end.
        char byte = 0;
        const bool held = read(hold[0], &byte, 1) == 0;
        _exit(told && held && helper > 0 ? 0 : 3);
    }
    close(out[1]);
    close(hold[0]);
    pid_t helper = -1;
    ASSERT_EQ(read(out[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
    if (helper < 0) {
        close(hold[1]);
        waitpid(program, nullptr, 0);
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        GTEST_SKIP() << "no helper in this build";
    }

    // The pipe ends while the program still runs: no copy of it is left open.
    pollfd ready{out[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 10000), 1);
    char byte = 0;
    EXPECT_EQ(read(out[0], &byte, 1), 0);
    int status = 0;
    EXPECT_EQ(waitpid(program, &status, WNOHANG), 0);
    const char state = processState(helper);
    EXPECT_TRUE(state != 0 && state != 'Z') << "state " << state;

    close(hold[1]);
    ASSERT_EQ(waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int helperStatus = 0;
    pid_t ended = 0;
    do
        ended = waitpid(helper, &helperStatus, __WALL);
    while (ended < 0 && errno == EINTR);
    EXPECT_EQ(ended, helper);
    EXPECT_TRUE(WIFSIGNALED(helperStatus) && WTERMSIG(helperStatus) == SIGKILL);
    close(out[0]);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Valgrind would end the program for such a process: none is started there.
TEST(TeardownHelperTest, NoneUnderValgrind)
{
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        setenv("LD_PRELOAD", "/usr/libexec/valgrind/vgpreload_core-amd64-linux.so", 1);
        _exit(startTeardownHelper() == -1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
