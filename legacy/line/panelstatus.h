#pragma once
#include "legacymessages.h"

#include <array>
#include <string>

// What a main-screen panel shows of one status reply, worked out without a
// window: the levels, the lamps, the bar heights and the battery class.
namespace kvt {

// The running battery mean of one panel (21 readings make one display).
struct BatteryMeanState {
    float mean = 0.0f;
    int count = 0;
};

enum class Lamp { None, Green, Yellow, Orange, Red };

struct BatteryClass {
    std::string text; // "100%", "80%", "40%", "10%", "OFF"
    Lamp lamp = Lamp::None;
};

// The class of b = Int(mean) + 1.
BatteryClass BatteryClassOf(int b);

// Adds one reading; returns true (and the class) when it was the 21st and a
// new mean starts.
bool AddBatteryReading(BatteryMeanState &state, int raw, BatteryClass &shown);

// Top edge (box coordinates, 0 at the top) of an RF bar of `level` 0..99 in
// a box `height` high.
int RfBarTop(int level, int height);
// The AF bar of a deviation reading: v 0..128 (above 116 the top is red).
int AfValue(int deviation);
int AfBarTop(int deviation, int height);
// Top of the red part of the AF bar (level 116).
int AfRedTop(int height);

struct PanelStatus {
    int levelA = 0, levelB = 0;
    int squelchLevel = 0;
    int strongerLevel = 0;
    bool aboveSquelch = false; // RF lamp green, battery counted
    int deviation = 0;
    int battery = 0;
};

PanelStatus WorkOutPanelStatus(const msg::StatusFields &fields, int squelch);

} // namespace kvt
