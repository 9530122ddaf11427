#pragma once
#include "netcontrol/pages/pagelevels.h"

#include <optional>
#include <string>
#include <vector>

// The spectrum sweep's trace and its arithmetic, without a window: the trace
// entries, which entry a frequency lands on, the peak search, the marker's
// readouts and the Halt test. The page's spectrum tab draws what these say.
//
// One mapping between frequency and entry serves everything (the sweep, Peak,
// Next P, the marker steps and the drag): entry i stands for band start +
// (i - 1) x 25 kHz, entry 1 is the band start, and the band stop (one step
// past the last entry's frequency) shares the last entry. Entry 0 stands for
// no frequency: it keeps "no signal" and only serves the peak search as its
// starting value.
namespace spectrum {

// Room of the trace: entries 0 .. ScanPointCount, so at most 8099 points.
constexpr int TraceRoom = 8100;
constexpr int NoSignalY = 155;
constexpr int ChartHeight = 155;
constexpr int GridKHz = 25;

struct TracePoint {
    int x = 0;
    int y = NoSignalY;
    bool operator==(const TracePoint &) const = default;
};

// A band can be swept when its point count fits the trace (1 .. 8099).
bool BandFits(int pointCount);
// What the page says instead of sweeping a band that does not fit.
std::string BandRefusal(int pointCount);

// x of entry i on a chart `width` pixels wide: trunc(i x width / count).
int EntryX(int i, int width, int count);
// The entry that a frequency's level goes into: (f - start) div 25 + 1,
// kept inside 1 .. count.
int EntryOfKHz(long kHz, long bandStartKHz, int count);
// The frequency an entry stands for.
long KHzOfEntry(int entry, long bandStartKHz);
// The frequency under chart column x (on the 25 kHz grid), x kept on the
// chart (0 .. width), so a drag never leaves the band.
long KHzAtX(int x, int width, long bandStartKHz, int count);

class Trace {
public:
    Trace();

    // Entries 0 .. count at their x and "no signal"; a count that does not
    // fit leaves no entry in use.
    void Clear(int count, int width);
    // The entries 3x .. 3x+2 at (x, 155) for x = 0 .. width, as a new page
    // holds them before its first Clear.
    void Prepare(int width);

    int Count() const { return m_count; } // last used entry (0: none)
    int Width() const { return m_width; }
    const std::vector<TracePoint> &Points() const { return m_points; }
    const TracePoint &At(int i) const;    // entry i, kept inside the room

    // A measurement of y into entry `index` after the marker stood on entry
    // `previous`: the entries between them take the same y when the sweep
    // skipped some (steps above 25 kHz). Returns the lowest entry changed.
    int Store(int previous, int index, int y);

    // Peak: the strongest entry 1 .. count (smallest y, first of equals);
    // peakLevel starts from entry 0 and ends as the y found. Entry 1 when
    // none is stronger than entry 0.
    int Peak(int &peakLevel) const;
    // Next P: the strongest entry whose level lies strictly between entry 0
    // and the last peak (weaker than peakLevel). peakLevel becomes its y, or
    // entry 0's y when none qualifies (then nothing is returned).
    std::optional<int> NextPeak(int &peakLevel) const;

private:
    std::vector<TracePoint> m_points;
    int m_count = 0;
    int m_width = 320;
};

// --- readouts -----------------------------------------------------------

// dB over 1 uV of a chart row: (155 - y) x 0.4.
float RowDb(int y);
// dB - 107 with one decimal (3 significant digits) + "dBm".
std::string DbmText(int y);
// 10^(dB / 20) with one decimal (4 significant digits) + "uV".
std::string UvText(int y);
// HH:MM:SS of a sum of milliseconds, hours taken modulo 24.
std::string ElapsedText(long long ms);

// A number rounded to `precision` significant digits, then written with
// `decimals` decimals (C locale).
std::string FixedText(double value, int precision, int decimals);

// --- Halt ---------------------------------------------------------------

// True when a measurement stands above the squelch threshold (raw, hex
// text): K26 either antenna after the lower-calibrated one has been lifted
// onto the other's base, M4b its one RF reading. Nothing when the threshold
// text is not hex.
std::optional<bool> AboveThreshold(bool k26, const std::string &thresholdText, const pagelevels::Levels &levels,
                                   RfPoint calA, RfPoint calB);

// Marker triangle: tip at (x, y), 3 pixels each side, 6 high.
struct MarkerShape {
    TracePoint points[5];
};
MarkerShape Marker(int x, int y);

} // namespace spectrum
