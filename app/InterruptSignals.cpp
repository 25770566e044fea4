/*
 * Keeps the signal state at file scope, where the handler can reach it. The saved actions exist
 * once, so two objects must not be alive together.
 */
#include "app/InterruptSignals.h"

#include <signal.h>

namespace
{

std::atomic<bool> interrupted{false};
volatile sig_atomic_t received = 0;
struct sigaction previousInt {
};
struct sigaction previousTerm {
};

extern "C" void noteSignal(int number)
{
    // Stored before the flag, so whoever sees the flag set also finds a number.
    received = number;
    interrupted.store(true);
}

} // namespace

InterruptSignals::InterruptSignals()
{
    static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
    struct sigaction action {
    };
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets interrupted reads and writes resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

InterruptSignals::~InterruptSignals()
{
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
}

const std::atomic<bool> &InterruptSignals::flag() const
{
    return interrupted;
}

void InterruptSignals::reraise()
{
    const int number = received;
    if (number == 0)
        return;
    // Without the default action, raise would only run noteSignal again.
    signal(number, SIG_DFL);
    raise(number);
}
