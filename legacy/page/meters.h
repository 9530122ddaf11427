#pragma once
#include "legacy/line/leveltable.h"

#include <string>
#include <string_view>

// The detail page's live meters without a window: what a status reply says,
// the squelch threshold, bar and lamp colours, the deviation bar, the battery
// class over many readings, the signal-drop counters and the RF recorder's
// positions. Levels are on the 0..99 scale; the level table lookup itself is
// the caller's (these functions hand out the table index).
namespace kvtpage {

// RGB colours of the meters.
struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};
inline constexpr Rgb kRed {255, 0, 0};
inline constexpr Rgb kOrange {255, 128, 0};
inline constexpr Rgb kGreen {0, 192, 0};
inline constexpr Rgb kBrightGreen {0, 255, 0};
inline constexpr Rgb kYellow {255, 255, 0};
inline constexpr Rgb kWhite {255, 255, 255};
inline constexpr Rgb kPink {255, 128, 255};

// A meter's colour, or the system's button face (lamps and battery off).
struct MeterColour {
    bool buttonFace = true;
    Rgb rgb {};
    friend bool operator==(const MeterColour &, const MeterColour &) = default;
};
inline constexpr MeterColour kButtonFace {};
constexpr MeterColour Colour(Rgb rgb) { return MeterColour {false, rgb}; }

// --- status reply -------------------------------------------------------

// The fields of a status reply (or of a scan step's reply): deviation at
// 4-5, RF A at 6-7, RF B at 8-9, battery at 10-11. A short reply reads its
// missing fields as 0. The RF fields come as level-table indices: the
// reading + 5, at most 255.
struct StatusFields {
    int Deviation = 0;
    int IndexA = 0;
    int IndexB = 0;
    int BatteryRaw = 0;
};
StatusFields DecodeStatus(std::string_view reply);

// --- squelch ----------------------------------------------------------------

// Level-table index of a squelch setting: the line's own.
using kvt::SquelchIndex;
// The pink box of the squelch bar, in level units lo..hi (14 wide, kept
// within 0..99).
struct SquelchSpan {
    int lo = 0, hi = 0;
};
SquelchSpan SquelchBox(int squelchLevel);

// --- bars and lamps ---------------------------------------------------------

// RF bar: red below 34, green above 66, orange between.
Rgb RfBarColour(int level);

struct AntennaLamps {
    MeterColour A, B;
};
AntennaLamps Lamps(int levelA, int levelB, int squelchLevel);

// Deviation bar on a scale of 128 units and its peak lamp: green up to 103,
// yellow from 104, red from 117.
struct DeviationBar {
    int bar = 0;
    Rgb lamp = kBrightGreen;
};
DeviationBar DeviationOf(int deviation);

// --- battery ----------------------------------------------------------------

struct BatteryClass {
    std::string text; // "100%", "80%", "40%", "10%" or "OFF"
    MeterColour colour;
};
// The class of b = Int(mean) + 1.
BatteryClass BatteryClassOf(int b);
// The colour that goes with a battery caption copied from the main screen.
MeterColour BatteryCaptionColour(std::string_view caption);

// The running mean of the battery readings taken above the squelch; a class
// is shown after every 301st such reading, and the mean starts anew.
class BatteryMeter {
public:
    // What the battery label shows after one reading, when it changes.
    struct Shown {
        bool show = false;
        BatteryClass cls;
    };
    Shown Reading(int levelMax, int squelchLevel, int batteryRaw);

    float BatteryMean = 0;
    int BatterySampleCount = 0;
};

// --- signal drops -----------------------------------------------------------

// Counts the moments an antenna's level falls below the squelch threshold.
class DropCounter {
public:
    void Run() { DropCounting = true; }
    void Pause() { DropCounting = false; }
    // Counts to 0 and counting off; the below-threshold flags stay.
    void Clear();
    void Reading(int levelA, int levelB, int squelchLevel);

    bool DropCounting = false;
    bool DropBelowA = false, DropBelowB = false;
    long countA = 0, countB = 0;
};

// --- RF recorder --------------------------------------------------------

// The recorder's x positions and previous points. One Sample per recorder
// step says which segments to draw and whether the picture scrolls.
class RecorderTrack {
public:
    struct Sample {
        int shift = 0;        // pixels the picture moves left first (0: none)
        int x0 = 0, x1 = 0;   // segment from x0 to x1 for both traces
        int y0A = 0, y1A = 0; // trace A
        int y0B = 0, y1B = 0; // trace B
        bool shown = false;   // copied onto the chart (not the first samples)
    };
    // "Clear": everything back to the chart's left bottom corner.
    void Clear(int chartBottom);
    Sample Step(int width, int yA, int yB);

    double RecSpeed = 2.0;
    double RecX = 0;
    int RecCurX = 0, RecPrevX = 0;
    int RecPrevYA = 0, RecPrevYB = 0;
};

} // namespace kvtpage
