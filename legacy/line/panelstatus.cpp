/*
 * Turns one status reply into what a main-screen panel shows: levels through the level table, a
 * battery class from a running mean, and bar tops in box coordinates.
 */
#include "panelstatus.h"

#include "leveltable.h"

#include <algorithm>
#include <cmath>

namespace kvt {

BatteryClass BatteryClassOf(int b)
{
    if (b >= 17 && b <= 21)
        return {"100%", Lamp::Green};
    if (b >= 22 && b <= 26)
        return {"80%", Lamp::Yellow};
    if (b >= 27 && b <= 31)
        return {"40%", Lamp::Orange};
    if (b >= 32 && b <= 35)
        return {"10%", Lamp::Red};
    // Any value outside 17..35, 0 included, shows "OFF".
    return {"OFF", Lamp::None};
}

bool AddBatteryReading(BatteryMeanState &state, int raw, BatteryClass &shown)
{
    const int n = state.count + 1;
    // This is an incremental mean. After a display the count is 0, so the next reading makes the
    // mean exactly that reading and the old mean drops out.
    state.mean = (static_cast<float>(n - 1) * state.mean + static_cast<float>(raw)) / static_cast<float>(n);
    state.count = n;
    if (n <= 20)
        return false;
    // For example, a mean of 20.6 gives 20 + 1 = 21, which shows "100%".
    shown = BatteryClassOf(static_cast<int>(std::floor(state.mean)) + 1);
    state.count = 0;
    return true;
}

int RfBarTop(int level, int height)
{
    // With height 99 and level 50 the scale is 1, so the top is at 49.
    const double s = height / 99.0;
    return height - static_cast<int>(std::floor(level * s));
}

int AfValue(int deviation)
{
    if (deviation > 214)
        return 129; // a full bar
    const int u = deviation < 86 ? 0 : deviation - 85;
    // A deviation below 86 gives 0. At 86 the value is floor(1 x ln130/ln3) = 4; at 214 it is
    // floor(129 x ln130/ln131) = 128.
    return static_cast<int>(std::floor(u * std::log(130.0) / std::log(u + 2.0)));
}

int AfBarTop(int deviation, int height)
{
    // Above 214 the bar fills the box, with its top at 0.
    if (deviation > 214)
        return 0;
    const double s = height / 129.0;
    return height - static_cast<int>(std::floor(AfValue(deviation) * s));
}

int AfRedTop(int height)
{
    return height - static_cast<int>(std::floor(116 * (height / 129.0)));
}

PanelStatus WorkOutPanelStatus(const msg::StatusFields &f, int squelch)
{
    PanelStatus p;
    p.levelA = MainScreenLevel(f.rfA);
    p.levelB = MainScreenLevel(f.rfB);
    p.squelchLevel = SquelchLevelOf(squelch);
    p.strongerLevel = std::max(p.levelA, p.levelB);
    p.aboveSquelch = p.strongerLevel > p.squelchLevel;
    p.deviation = f.deviation;
    p.battery = f.battery;
    return p;
}

} // namespace kvt
