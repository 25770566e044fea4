#include "filters/TaskHelpers.h"

bool HelperTask::runOnce()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (state_ != State::waiting)
            return false;
        state_ = State::running;
    }
    // A task that fails (out of memory, say) ends all the same, so that its
    // owner's wait ends; what it leaves unset tells the owner it failed.
    try {
        execute();
    } catch (...) {
    }
    std::unique_lock<std::mutex> lock(mutex_);
    state_ = State::done;
    done_.notify_all();
    return true;
}

void HelperTask::await()
{
    if (runOnce())
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    while (state_ != State::done)
        done_.wait(lock);
}

bool HelperTask::done()
{
    std::unique_lock<std::mutex> lock(mutex_);
    return state_ == State::done;
}

bool HelperTask::callOff()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ != State::waiting)
        return false;
    state_ = State::done;
    done_.notify_all();
    return true;
}

void TaskHelpers::await(HelperTask &task)
{
    if (task.runOnce())
        return;
    while (!task.done() && runWaiting()) {
    }
    task.await();
}
