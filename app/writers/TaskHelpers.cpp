/*
 * A task runs once, on the first thread to claim it under the mutex: await runs an unclaimed task
 * itself, otherwise sleeps until the running thread notifies.
 */
#include "app/writers/TaskHelpers.h"

bool HelperTask::runOnce()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (state_ != State::waiting)
            return false;
        state_ = State::running;
    }
    // Runs outside the lock, so done() can answer meanwhile.
    execute();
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
