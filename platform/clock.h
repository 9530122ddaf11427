#pragma once
#include <cstdint>

namespace platform {

// Milliseconds on a monotonic clock, counted from the first call in this
// process. Every serial time-out and pause of the suite is measured with it:
// CPU-time clocks would stand still while a read blocks.
std::int64_t monotonicMs();

// Same clock with microsecond resolution (for pacing and benchmarks).
std::int64_t monotonicUs();

// Blocks the calling thread for the given time (no event processing).
void sleepMs(int ms);
void sleepUs(std::int64_t us);

// Asks that the calling thread's timed waits end as close to their time as
// the system allows (by default a wait may end tens of microseconds late,
// which adds up over the byte-by-byte timing of a serial exchange).
void preciseWaits();

} // namespace platform
