// InterruptSignals: while an object lives, SIGINT and SIGTERM only set a flag,
// so that a batch run can stop taking new images, finish the files it is
// writing (so no temporary file is left behind) and then end as the signal
// would have ended it.
#pragma once

#include <atomic>

class InterruptSignals
{
  public:
    InterruptSignals();
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals &) = delete;
    InterruptSignals &operator=(const InterruptSignals &) = delete;

    // Becomes true when one of the signals arrives.
    const std::atomic<bool> &flag() const;
    // After a signal: restores its default action and raises it again, which
    // ends the process; otherwise does nothing.
    void reraise();
};
