#pragma once
#include "messages.h"
#include "receiver.h"

#include <cstdint>
#include <optional>
#include <utility>

// The transmitters in the room as a receiver hears them: what it reads at
// the frequency it is tuned to, at a moment, and how long a retune takes.
namespace sim {

// Where a carrier is at `nowMs`, in kHz: its frequency, moved by its drift
// (a triangle wave of +-driftKHz with a period of driftPeriodMs, starting at
// the frequency itself at time 0 and rising first).
double carrierKHzAt(const Carrier &c, std::int64_t nowMs);

// A receiver tuned to `code` hears a carrier within half a 25 kHz step of
// it at the carrier's full level; of several, the strongest per antenna.
// Nothing when none is that close.
std::optional<std::pair<int, int>> carrierLevelAt(const Receiver &rx, const Air &air, std::int64_t nowMs);

// How much later than the turnaround the receiver confirms a command: a
// tune ("#" ... "K") waits for the retune time.
std::int64_t retuneDelayMs(const Receiver &rx, const Command &cmd);

} // namespace sim
