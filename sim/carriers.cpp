/*
 * Works out what a receiver hears from the carriers around it. Each carrier's drifted frequency is
 * computed at a given moment, and the strongest level per antenna is taken among the carriers
 * close to the tuned frequency. It also gives the extra reply delay that a tune command adds.
 */
#include "carriers.h"

#include <algorithm>
#include <cmath>

namespace sim {

double carrierKHzAt(const Carrier &c, std::int64_t nowMs)
{
    // Codes count 25 kHz steps, so code 2630 sits at 65750 kHz.
    const double base = 25.0 * c.code;
    if (c.driftKHz <= 0 || c.driftPeriodMs <= 0)
        return base;
    // Phase 0..1 over one period; the wave goes 0 -> +1 -> 0 -> -1 -> 0.
    const std::int64_t t = ((nowMs % c.driftPeriodMs) + c.driftPeriodMs) % c.driftPeriodMs;
    const double phase = static_cast<double>(t) / static_cast<double>(c.driftPeriodMs);
    double wave = 0;
    // With a 1000 ms period, 100 ms gives phase 0.1 and wave 0.4, 500 ms gives 0, and 900 ms gives
    // -0.4.
    if (phase < 0.25)
        wave = 4 * phase;
    else if (phase < 0.75)
        wave = 2 - 4 * phase;
    else
        wave = 4 * phase - 4;
    return base + wave * c.driftKHz;
}

std::optional<std::pair<int, int>> carrierLevelAt(const Receiver &rx, const Air &air, std::int64_t nowMs)
{
    const double tuned = 25.0 * rx.frequency;
    std::optional<std::pair<int, int>> out;
    // The receiver's own carriers and the room's are treated alike; the order does not matter
    // because levels are combined by maximum.
    for (const auto *list : {&rx.carriers, &air.carriers}) {
        for (const Carrier &c : *list) {
            // A carrier exactly 12.5 kHz away is not heard.
            if (std::fabs(carrierKHzAt(c, nowMs) - tuned) >= 12.5)
                continue;
            if (!out)
                out = std::pair<int, int> {c.rfA, c.rfB};
            else
                out = std::pair<int, int> {std::max(out->first, c.rfA), std::max(out->second, c.rfB)};
        }
    }
    return out;
}

std::int64_t retuneDelayMs(const Receiver &rx, const Command &cmd)
{
    if (cmd.prefix == '#' && !cmd.body.empty() && cmd.body[0] == 'K')
        return std::max(rx.retuneMs, 0);
    return 0;
}

} // namespace sim
