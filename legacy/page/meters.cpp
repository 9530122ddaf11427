/*
 * Turns status replies and readings into the detail page's meter values: table indices, squelch
 * box, bar and lamp colours, deviation bar, battery class, drop counts and recorder segments. The
 * free functions keep no state. BatteryMeter, DropCounter and RecorderTrack keep their state in
 * public fields between calls, so each reading must go through the same object.
 */
#include "legacy/page/meters.h"

#include "legacy/line/legacymessages.h"

#include <algorithm>
#include <cmath>

namespace kvtpage {

namespace {
// The detail page reads an RF field as a level-table index: the reading + 5.
int detailIndex(int raw) { return std::min(raw + 5, 255); }
} // namespace

StatusFields DecodeStatus(std::string_view reply)
{
    const kvt::msg::StatusFields f = kvt::msg::ParseStatusReply(std::string(reply));
    StatusFields s;
    s.Deviation = f.deviation;
    s.IndexA = detailIndex(f.rfA);
    s.IndexB = detailIndex(f.rfB);
    s.BatteryRaw = f.battery;
    return s;
}

SquelchSpan SquelchBox(int squelchLevel)
{
    // The box is shifted, not clipped, at the ends: level 3 gives -4..10 and becomes 0..14; level
    // 95 gives 88..102 and becomes 85..99.
    SquelchSpan s {squelchLevel - 7, squelchLevel + 7};
    if (s.lo < 0)
        s = {0, 14};
    if (s.hi > 99)
        s = {85, 99};
    return s;
}

Rgb RfBarColour(int level)
{
    if (level < 34)
        return kRed;
    if (level > 66)
        return kGreen;
    return kOrange;
}

AntennaLamps Lamps(int levelA, int levelB, int squelchLevel)
{
    // Both antennas below the squelch light both lamps red; otherwise only the stronger one is
    // lit, and a tie goes to A.
    if (levelA < squelchLevel && levelB < squelchLevel)
        return {Colour(kRed), Colour(kRed)};
    if (levelA >= levelB)
        return {Colour(kBrightGreen), kButtonFace};
    return {kButtonFace, Colour(kGreen)};
}

DeviationBar DeviationOf(int deviation)
{
    int u = 0;
    // Deviation above 214 pins u at 129; below 86 it gives u = 0.
    if (deviation > 214)
        u = 129;
    else if (deviation >= 86)
        u = deviation - 85;
    DeviationBar d;
    // The log ratio bends the scale: u = 100 gives floor(100 * ln 130 / ln 102) = 105 (yellow),
    // and u = 129 gives 128.
    d.bar = static_cast<int>(std::floor(u * std::log(130.0) / std::log(u + 2.0)));
    if (d.bar > 116)
        d.lamp = kRed;
    else if (d.bar > 103)
        d.lamp = kYellow;
    return d;
}

BatteryClass BatteryClassOf(int b)
{
    if (b >= 17 && b <= 21)
        return {"100%", Colour(kGreen)};
    if (b >= 22 && b <= 26)
        return {"80%", Colour(kYellow)};
    if (b >= 27 && b <= 31)
        return {"40%", Colour(kOrange)};
    if (b >= 32 && b <= 35)
        return {"10%", Colour(kRed)};
    return {"OFF", kButtonFace};
}

MeterColour BatteryCaptionColour(std::string_view caption)
{
    if (caption == "100%")
        return Colour(kGreen);
    if (caption == "80%")
        return Colour(kYellow);
    if (caption == "40%")
        return Colour(kOrange);
    if (caption == "10%")
        return Colour(kRed);
    return kButtonFace;
}

BatteryMeter::Shown BatteryMeter::Reading(int levelMax, int squelchLevel, int batteryRaw)
{
    // Below the squelch the label shows OFF, and the mean and count are left as they are.
    if (levelMax <= squelchLevel)
        return {true, {"OFF", kButtonFace}};
    const int n = BatterySampleCount + 1;
    BatteryMean = (static_cast<float>(n - 1) * BatteryMean + static_cast<float>(batteryRaw)) / static_cast<float>(n);
    BatterySampleCount = n;
    if (n <= 300)
        return {};
    // Resetting the count alone restarts the mean, because at n = 1 the old mean is weighted by 0.
    BatterySampleCount = 0;
    return {true, BatteryClassOf(static_cast<int>(std::floor(BatteryMean)) + 1)};
}

void DropCounter::Clear()
{
    countA = countB = 0;
    DropCounting = false;
}

namespace {
void countDrop(int level, int squelchLevel, bool &below, long &count)
{
    // A drop counts once, when the level first falls below; it counts again only after the level
    // is back at or above the squelch.
    if (level < squelchLevel) {
        if (!below) {
            ++count;
            below = true;
        }
    } else {
        below = false;
    }
}
} // namespace

void DropCounter::Reading(int levelA, int levelB, int squelchLevel)
{
    if (!DropCounting)
        return;
    countDrop(levelA, squelchLevel, DropBelowA, countA);
    countDrop(levelB, squelchLevel, DropBelowB, countB);
}

void RecorderTrack::Clear(int chartBottom)
{
    RecCurX = RecPrevX = 0;
    RecX = 0;
    RecPrevYA = RecPrevYB = chartBottom;
}

RecorderTrack::Sample RecorderTrack::Step(int width, int yA, int yB)
{
    Sample s;
    const int x0 = RecCurX;
    if (RecCurX >= width) {
        // Scrolls so the current point lands on the last column: width 100 and RecCurX 101 give
        // shift 2 and RecCurX 99.
        s.shift = RecCurX - width + 1;
        RecPrevX -= s.shift;
        RecCurX -= s.shift;
        RecX -= s.shift;
    }
    s.x0 = RecPrevX;
    s.x1 = RecCurX;
    s.y0A = RecPrevYA;
    s.y1A = yA;
    s.y0B = RecPrevYB;
    s.y1B = yB;
    // Not shown while x is still 0 after Clear; with RecSpeed 2 only the first step is hidden.
    s.shown = x0 > 0;
    RecPrevYA = yA;
    RecPrevYB = yB;
    RecPrevX = RecCurX;
    RecX += RecSpeed;
    RecCurX = static_cast<int>(std::floor(RecX));
    return s;
}

} // namespace kvtpage
