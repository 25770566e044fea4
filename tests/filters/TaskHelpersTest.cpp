#include "filters/TaskHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{

class CountingTask : public HelperTask
{
  public:
    std::atomic<int> runs{0};
    std::atomic<bool> finished{false};

  protected:
    void execute() override
    {
        ++runs;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        finished = true;
    }
};

class ThrowingTask : public HelperTask
{
  protected:
    void execute() override { throw std::runtime_error("out of room"); }
};

// Helpers and the owner race for a task: it runs once, and every wait for it
// ends after it has run.
TEST(TaskHelpersTest, ATaskRunsOnceWhoeverTakesIt)
{
    for (int round = 0; round < 20; ++round) {
        CountingTask task;
        std::atomic<int> sawUnfinished{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&task, &sawUnfinished, t] {
                if (t % 2 == 0)
                    task.runOnce();
                task.await();
                if (!task.finished)
                    ++sawUnfinished;
            });
        for (std::thread &thread : threads)
            thread.join();
        EXPECT_EQ(task.runs, 1);
        EXPECT_EQ(sawUnfinished, 0);
        EXPECT_TRUE(task.done());
        EXPECT_FALSE(task.runOnce());
    }
}

// An owner calling a task off races a helper taking it: either the task
// never runs, or it runs once and the owner's wait sees it finished.
TEST(TaskHelpersTest, ATaskCalledOffNeverRuns)
{
    for (int round = 0; round < 50; ++round) {
        CountingTask task;
        std::thread helper([&task] { task.runOnce(); });
        const bool calledOff = task.callOff();
        if (!calledOff)
            task.await();
        helper.join();
        EXPECT_EQ(task.runs, calledOff ? 0 : 1);
        EXPECT_EQ(task.finished, !calledOff);
        EXPECT_TRUE(task.done());
        EXPECT_FALSE(task.callOff());
        EXPECT_FALSE(task.runOnce());
    }
}

// A task that throws still ends, so its owner does not wait for ever.
TEST(TaskHelpersTest, ATaskThatThrowsStillEnds)
{
    ThrowingTask task;
    std::thread helper([&task] { EXPECT_TRUE(task.runOnce()); });
    helper.join();
    task.await();
    EXPECT_TRUE(task.done());
}

} // namespace
