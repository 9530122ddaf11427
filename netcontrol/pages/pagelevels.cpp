/*
 * Turns a receiver's status reply into display values. ParseStatusReply yields four two-digit hex
 * levels. The other functions map these through an antenna calibration to dBuV, bar pixels, lamp
 * colours, meter segments, chart rows and squelch texts. Two-antenna readings are first brought
 * onto one calibration base by AlignRaw. DropCounter keeps per-antenna state between calls, while
 * the rest are pure functions of their inputs.
 */
#include "netcontrol/pages/pagelevels.h"

#include "common/framing.h"
#include "common/numbertext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace pagelevels {

std::optional<Levels> ParseStatusReply(const std::string &reply, const std::string &address)
{
    // Only a 12-character reply ending in a carriage return, whose echo matches the address, is
    // read. The four levels are the hex pairs at offsets 4, 6, 8 and 10, and any bad pair rejects
    // the whole reply.
    if (reply.size() != 12 || reply[11] != '\r' || !frame::echoMatches(reply, address))
        return std::nullopt;
    Levels out {};
    for (int i = 0; i < 4; ++i) {
        const auto v = frame::parseHex(frame::field(reply, 4 + 2 * i, 2));
        if (!v)
            return std::nullopt;
        out[static_cast<size_t>(i)] = static_cast<int>(*v);
    }
    return out;
}

namespace {

// Raw readings of A and B on one base: the antenna whose calibration low is
// lower is lifted by the difference of the lows (A when they are equal).
std::pair<int, int> AlignRaw(int rawA, int rawB, RfPoint calA, RfPoint calB)
{
    const RfPoint a = calA.usable(), b = calB.usable();
    // Example: lows of 10 (A) and 14 (B) lift raw A by 4; equal lows change nothing.
    if (a.low <= b.low)
        rawA += b.low - a.low;
    else
        rawB += a.low - b.low;
    return {rawA, rawB};
}

int TruncDbuv(float dbuv)
{
    return static_cast<int>(std::trunc(dbuv));
}

// Bar width in pixels of an integer dBuV at 4.33 px a dB, as the K26 panel
// draws it: nothing when it is at most one pixel, at most 259.
float BarPixels(int dbuv)
{
    return static_cast<float>(dbuv) * 4.33f;
}

// Colour of an RF bar by its level in uV = 10^(dBuV / 20): above 100 uV lime,
// between 10 and 100 orange, below 10 red; exactly 10 or 100 uV (20 and
// 40 dBuV) leave the colour as it was.
Colour BarColour(int dbuv, Colour previous)
{
    if (dbuv > 40)
        return Colour::Lime;
    if (dbuv > 20 && dbuv < 40)
        return Colour::Orange;
    if (dbuv < 20)
        return Colour::Red;
    return previous;
}

} // namespace

AntennaDbuv AlignedDbuv(int rawA, int rawB, RfPoint calA, RfPoint calB)
{
    const auto [a, b] = AlignRaw(rawA, rawB, calA, calB);
    return {TruncDbuv(RfDbuv(a, calA)), TruncDbuv(RfDbuv(b, calB))};
}

std::pair<int, int> AlignedRaw(int rawA, int rawB, RfPoint calA, RfPoint calB)
{
    return AlignRaw(rawA, rawB, calA, calB);
}

int K26SquelchDbuv(const std::string &thresholdText, RfPoint calA)
{
    const auto raw = frame::parseHex(thresholdText);
    // A threshold text that does not parse is read as raw 1.
    return TruncDbuv(RfDbuv(raw ? static_cast<int>(*raw) : 1, calA));
}

void UpdateK26View(K26View &view, const Levels &levels, RfPoint calA, RfPoint calB,
                   const std::string &thresholdText)
{
    const int S = K26SquelchDbuv(thresholdText, calA);
    const AntennaDbuv d = AlignedDbuv(levels[1], levels[2], calA, calB);
    const int A = d.a, B = d.b;
    const float wA = BarPixels(A), wB = BarPixels(B);

    // Lamps change only when this antenna is above the threshold and the stronger one; equal
    // levels leave both lamps as they were.
    if (wA > 1) {
        if (A <= S) {
            view.lampA = Colour::Red;
        } else if (A > B) {
            view.lampA = Colour::Lime;
            view.lampB = Colour::White;
        }
        // Widths above 260 px are held at 259: 61 dBuV gives 264.13 px and a bar of 259.
        view.barA = wA > 260 ? 259 : static_cast<int>(std::trunc(wA));
    } else {
        view.barA = 0;
        view.lampA = Colour::Red;
    }
    view.barColourA = BarColour(A, view.barColourA);

    if (wB > 1) {
        if (B <= S) {
            view.lampB = Colour::Red;
        } else if (B > A) {
            view.lampB = Colour::Lime;
            if (A > S)
                view.lampA = Colour::White;
        }
        view.barB = wB > 260 ? 259 : static_cast<int>(std::trunc(wB));
    } else {
        view.barB = 0;
        view.lampB = Colour::Red;
    }
    view.barColourB = BarColour(B, view.barColourB);

    const int D = levels[0];
    if (D <= 90) {
        view.deviationBar = 0;
        view.peakLamp = Colour::Lime;
    } else {
        // Example: D = 101 gives ((101 - 83) / 2) x 5 + 40 = 85 px, while D = 175 gives 270, which
        // is held at 259 with a red peak lamp.
        const int w = ((D - 83) / 2) * 5 + 40;
        view.deviationBar = std::min(w, 259);
        view.peakLamp = w > 259 ? Colour::Red : Colour::Lime;
    }

    const int bat = levels[3];
    // Codes outside 17..35 show OFF in aqua.
    if (bat >= 17 && bat <= 21) {
        view.batteryText = "100%";
        view.batteryColour = Colour::Lime;
    } else if (bat >= 22 && bat <= 26) {
        view.batteryText = "80%";
        view.batteryColour = Colour::Lime;
    } else if (bat >= 27 && bat <= 31) {
        view.batteryText = "40%";
        view.batteryColour = Colour::Yellow;
    } else if (bat >= 32 && bat <= 35) {
        view.batteryText = "10%";
        view.batteryColour = Colour::Red;
    } else {
        view.batteryText = "OFF";
        view.batteryColour = Colour::Aqua;
    }
    view.barsVisible = true;
}

void DropCounter::Clear()
{
    armedA = armedB = false;
    countA = countB = 0;
}

bool DropCounter::Update(const AntennaDbuv &dbuv, int squelchDbuv)
{
    // With counting off, nothing changes and false is returned.
    if (!countingOn)
        return false;
    bool changed = false;
    // A drop is counted once per fall: reaching the squelch level arms the antenna, and the first
    // reading below it while armed counts one and disarms it.
    auto one = [&](int level, bool &armed, int &count) {
        if (level >= squelchDbuv) {
            armed = true;
        } else if (armed) {
            // A count never wraps round to a negative number.
            count = count < 0 ? 0 : (count < std::numeric_limits<int>::max() ? count + 1 : count);
            armed = false;
            changed = true;
        }
    };
    one(dbuv.a, armedA, countA);
    one(dbuv.b, armedB, countB);
    return changed;
}

int RfSegments(int rawRf, RfPoint calA)
{
    static constexpr float kThresholds[14] = {2, 5, 8, 10, 20, 40, 60, 80, 100, 120, 200, 350, 550, 750};
    const int dbuv = TruncDbuv(RfDbuv(rawRf, calA));
    // Example: 26 dBuV gives about 19.95 uV, which passes the first four thresholds (2, 5, 8, 10)
    // and lights 4 segments.
    const float uv = std::pow(10.0f, static_cast<float>(dbuv) * 0.05f);
    int n = 0;
    for (const float t : kThresholds) {
        if (uv >= t)
            ++n;
    }
    return n;
}

int AfSegments(int audioCode)
{
    static constexpr int kLit[7] = {0, 2, 4, 6, 8, 9, 10};
    // Codes outside the table light nothing.
    return (audioCode >= 0 && audioCode <= 6) ? kLit[audioCode] : 0;
}

int BatterySegments(int batteryCode)
{
    static constexpr int kLit[6] = {0, 1, 3, 5, 7, 9};
    return (batteryCode >= 0 && batteryCode <= 5) ? kLit[batteryCode] : 0;
}

std::optional<PieAngles> DiversityPie(int code)
{
    switch (code) {
    case 0: return PieAngles {338, 22};
    case 9: return PieAngles {68, 112};
    case 18: return PieAngles {158, 202};
    case 27: return PieAngles {248, 292};
    case 45: return PieAngles {305, 55};
    case 135: return PieAngles {125, 235};
    default: return std::nullopt;
    }
}

std::optional<float> SquelchThresholdDbuv(bool k26, const std::string &thresholdText, RfPoint calA,
                                          RfPoint calB)
{
    const auto raw = frame::parseHex(thresholdText);
    if (!raw)
        return std::nullopt;
    RfPoint cal = calA;
    // On the K26, the calibration with the higher low is used, which is the base AlignRaw lifts
    // the other antenna to.
    if (k26 && calB.usable().low > calA.usable().low)
        cal = calB;
    return RfDbuv(static_cast<int>(*raw), cal);
}

int ChartRow(float dbuv)
{
    return 155 - static_cast<int>(std::trunc(2.5f * dbuv));
}

int K26SquelchBarWidth(float dbuv)
{
    // Example: 30 dBuV gives 129 px; under 2 px there is no bar, and the width stops at 210.
    const int w = static_cast<int>(std::trunc(dbuv * 4.3f));
    if (w < 2)
        return 0;
    return std::min(w, 210);
}

std::string K26SquelchText(float dbuv)
{
    // Three significant digits, shown with one decimal.
    double v = dbuv;
    // Values of magnitude 99.95 or more are rounded to a whole number first, so 123.46 is shown
    // with a zero decimal.
    if (std::fabs(v) >= 99.95)
        v = std::round(v);
    return numbertext::Fixed(v, 1) + "dB";
}

int M4bSquelchSegments(const std::string &levelText)
{
    if (levelText.empty() || levelText.size() > 2)
        return 0;
    int level = 0;
    for (const char c : levelText) {
        if (c < '0' || c > '9')
            return 0;
        level = level * 10 + (c - '0');
    }
    // Only texts of one or two digits count; levels 1 to 5 light twice as many segments, so "3"
    // lights 6.
    return (level >= 1 && level <= 5) ? 2 * level : 0;
}

namespace {
int RowFromRows(int rows)
{
    // Unlike SampleRow, an empty level maps to row 155 rather than 154.
    if (rows > 1)
        return std::max(155 - rows, 5);
    return 155;
}
int Rows(float dbuv)
{
    return static_cast<int>(std::trunc(2.5f * dbuv));
}
} // namespace

int MeasuredRowK26(const Levels &levels, RfPoint calA, RfPoint calB)
{
    const auto [a, b] = AlignRaw(levels[1], levels[2], calA, calB);
    // The stronger of the two aligned antennas sets the row: readings of 30 and 40 dBuV give 100
    // rows and row 55.
    return RowFromRows(std::max(Rows(RfDbuv(a, calA)), Rows(RfDbuv(b, calB))));
}

int MeasuredRowM4b(const Levels &levels, RfPoint calA)
{
    return RowFromRows(Rows(RfDbuv(levels[1], calA)));
}

} // namespace pagelevels
