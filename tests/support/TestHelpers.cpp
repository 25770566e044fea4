/*
 * Offered tasks go through take(), which refuses them, runs them at once or queues them, as the
 * mode says. Only threads mode starts workers, which run serve() on the queue. The mutex guards
 * the queue, the urgent count and the ending flag.
 */
#include "support/TestHelpers.h"

TestHelpers::TestHelpers(Mode mode, int capacity, int threads) : mode_(mode), capacity_(capacity)
{
    for (int t = 0; mode == Mode::threads && t < threads; ++t)
        threads_.emplace_back([this] { serve(); });
}

TestHelpers::~TestHelpers()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ending_ = true;
        ready_.notify_all();
    }
    for (std::thread &thread : threads_)
        thread.join();
}

bool TestHelpers::offer(std::shared_ptr<HelperTask> task)
{
    return take(std::move(task), false);
}

bool TestHelpers::offerUrgent(std::shared_ptr<HelperTask> task)
{
    return take(std::move(task), true);
}

bool TestHelpers::take(std::shared_ptr<HelperTask> task, bool first)
{
    if (mode_ == Mode::refuse)
        return false;
    if (mode_ == Mode::atOnce) {
        task->runOnce();
        return true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Urgent tasks go before the others, oldest first.
    if (first)
        tasks_.insert(tasks_.begin() + static_cast<std::ptrdiff_t>(urgent_++), std::move(task));
    else
        tasks_.push_back(std::move(task));
    ready_.notify_one();
    return true;
}

void TestHelpers::serve()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (tasks_.empty() && !ending_)
            ready_.wait(lock);
        // Ending alone does not stop a worker: tasks still queued are run first.
        if (tasks_.empty())
            return;
        std::shared_ptr<HelperTask> task = std::move(tasks_.front());
        tasks_.pop_front();
        // Urgent tasks fill the front, so a count of 2 means this one was urgent and one remains.
        if (urgent_ > 0)
            --urgent_;
        // Running unlocked lets other threads offer and take tasks meanwhile.
        lock.unlock();
        task->runOnce();
        lock.lock();
    }
}
