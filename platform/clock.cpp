/*
 * Gives elapsed time on a steady clock from an origin fixed at the first time query, plus thread
 * sleeps and a timer-slack request.
 */
#include <sys/prctl.h>
#include "clock.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {
using Clock = std::chrono::steady_clock;
const Clock::time_point &origin()
{
    static const Clock::time_point t0 = Clock::now();
    return t0;
}
} // namespace

std::int64_t monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin()).count();
}

std::int64_t monotonicUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - origin()).count();
}

void sleepMs(int ms)
{
    // Non-positive waits return at once.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Slack is in nanoseconds, so 1 is the smallest; without the macro this does nothing.
void preciseWaits()
{
#ifdef PR_SET_TIMERSLACK
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

void sleepUs(std::int64_t us)
{
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

} // namespace platform
