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

// A task that runs until it is let go.
class HeldTask : public HelperTask
{
  public:
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};

  protected:
    void execute() override
    {
        started = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// Helpers that only hold waiting tasks, for the owner to run.
class WaitingTasks : public TaskHelpers
{
  public:
    std::vector<std::shared_ptr<HelperTask>> waiting;
    bool offer(std::shared_ptr<HelperTask> task) override
    {
        waiting.push_back(std::move(task));
        return true;
    }
    bool offerUrgent(std::shared_ptr<HelperTask> task) override { return offer(std::move(task)); }
    int capacity() const override { return 2; }
    bool runWaiting() override
    {
        if (waiting.empty())
            return false;
        std::shared_ptr<HelperTask> task = std::move(waiting.front());
        waiting.erase(waiting.begin());
        task->runOnce();
        return true;
    }
};

// An owner whose task another thread is running runs the waiting tasks
// meanwhile, and its wait ends only once its own task has run; a task
// nobody has started it runs itself, without taking waiting ones.
TEST(TaskHelpersTest, AnOwnerRunsWaitingTasksWhileItsOwnRunsElsewhere)
{
    WaitingTasks helpers;
    HeldTask held;
    std::thread helper([&held] { held.runOnce(); });
    while (!held.started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto first = std::make_shared<CountingTask>();
    auto second = std::make_shared<CountingTask>();
    helpers.offer(first);
    helpers.offer(second);
    // Let go once the owner has run both, or after a while, so that an owner
    // that does not run them fails the test rather than hangs it.
    std::thread releaser([&held, &second] {
        for (int waited = 0; second->runs == 0 && waited < 5000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held.release = true;
    });
    helpers.await(held);
    EXPECT_TRUE(held.done());
    EXPECT_EQ(first->runs, 1);
    EXPECT_EQ(second->runs, 1);
    helper.join();
    releaser.join();

    CountingTask own;
    auto other = std::make_shared<CountingTask>();
    helpers.offer(other);
    helpers.await(own);
    EXPECT_EQ(own.runs, 1);
    EXPECT_EQ(other->runs, 0);
}

} // namespace
