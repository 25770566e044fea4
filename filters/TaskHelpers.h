// TaskHelpers: threads that have nothing of their own to do and take small
// tasks from a writer, such as compressing the pieces of a large image, so
// that one image does not keep all but one thread idle. A task runs once:
// on the helper that takes it, or on its owner when the owner needs the
// result before any helper started it, so an owner never waits for a
// helper that is not coming.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

class HelperTask
{
  public:
    virtual ~HelperTask() = default;
    HelperTask() = default;
    HelperTask(const HelperTask &) = delete;
    HelperTask &operator=(const HelperTask &) = delete;

    // Runs the task here unless another thread has taken it; true when this
    // call ran it.
    bool runOnce();
    // Returns once the task has run: here, when no thread has taken it yet,
    // else when the thread that took it is done.
    void await();
    // Whether the task has run to its end, or was called off.
    bool done();
    // Calls the task off unless a thread has taken it: it then never runs,
    // and counts as done. True when it was called off.
    bool callOff();

  protected:
    // The work; an exception ends the task as if it had returned.
    virtual void execute() = 0;

  private:
    enum class State { waiting, running, done };
    std::mutex mutex_;
    std::condition_variable done_;
    State state_ = State::waiting;
};

class TaskHelpers
{
  public:
    virtual ~TaskHelpers() = default;
    // Hands task to the next helper that is idle, after the urgent tasks;
    // false when it cannot be taken (a run that is stopping, or as many
    // tasks waiting as there are jobs), and then the caller runs it itself.
    // A task no helper has started by the time its owner needs it is the
    // owner's to run or call off.
    virtual bool offer(std::shared_ptr<HelperTask> task) = 0;
    // Hands over a task its owner will soon wait for: it goes before the
    // tasks offered (after the urgent ones offered before it), and waits for
    // the first helper that is idle when none is now. False when it cannot
    // be taken at all. The owner must await it.
    virtual bool offerUrgent(std::shared_ptr<HelperTask> task) = 0;
    // How many threads may take one owner's tasks: an owner keeps a few
    // tasks in flight for each (the pieces of a PNG image, the chunks of
    // Flate data inflated ahead), no more.
    virtual int capacity() const = 0;
    // Runs here the oldest urgent task no helper has taken; false when there
    // is none.
    virtual bool runWaiting() { return false; }
    // Returns once task has run. While a helper runs it, the owner runs the
    // urgent tasks waiting for a helper, rather than sit idle while every
    // helper is busy; such tasks are short (a PNG piece, a history
    // fill-in) and none of them waits for another.
    void await(HelperTask &task);
};
