// TestHelpers: helper threads as a batch run's idle workers are, or helpers
// that take tasks and never run them, that take none, or that run each at
// once on the thread that offers it, for the code that hands work to
// TaskHelpers.
#pragma once

#include "filters/TaskHelpers.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TestHelpers : public TaskHelpers
{
  public:
    enum class Mode { threads, never, refuse, atOnce };

    TestHelpers(Mode mode, int capacity, int threads = 3);
    ~TestHelpers() override;
    TestHelpers(const TestHelpers &) = delete;
    TestHelpers &operator=(const TestHelpers &) = delete;

    bool offer(std::shared_ptr<HelperTask> task) override;
    bool offerUrgent(std::shared_ptr<HelperTask> task) override;
    int capacity() const override { return capacity_; }

  private:
    bool take(std::shared_ptr<HelperTask> task, bool first);
    void serve();

    Mode mode_;
    int capacity_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<HelperTask>> tasks_;
    size_t urgent_ = 0; // the first tasks, offered as urgent
    bool ending_ = false;
    std::vector<std::thread> threads_;
};
