#pragma once
#include "netcontrol/link/receivertable.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

// What the detail pages show of a receiver's status poll and squelch, as
// plain values: the pages' windows only copy them onto their controls.
namespace pagelevels {

// The colours a level display uses.
enum class Colour { Unchanged, White, Red, Lime, Orange, Yellow, Aqua };

// The four fields of the page's last accepted status poll, in reply order.
// K26: deviation, RF A, RF B, battery. M4b: audio code, RF, diversity code,
// battery code.
using Levels = std::array<int, 4>;

// A status poll reply the page accepts: exactly "$" + the page's address +
// eight hex digits + CR. Nothing for any other reply.
std::optional<Levels> ParseStatusReply(const std::string &reply, const std::string &address);

// --- K26 page ---------------------------------------------------------

// The panel of bars and lamps. Lamps and bar colours keep their colour when
// a reading does not decide it, so the view is updated, not rebuilt.
struct K26View {
    int barA = 0, barB = 0;        // pixels, 0..259
    Colour barColourA = Colour::Lime, barColourB = Colour::Lime;
    Colour lampA = Colour::White, lampB = Colour::White;
    int deviationBar = 0;          // pixels, 0..259
    Colour peakLamp = Colour::Lime;
    std::string batteryText = "OFF";
    Colour batteryColour = Colour::Aqua;
    bool barsVisible = false;      // hidden until the first reading
};

// Integer dBuV of both antennas after the lower-calibrated one has been
// lifted onto the other's base.
struct AntennaDbuv {
    int a = 0, b = 0;
};
AntennaDbuv AlignedDbuv(int rawA, int rawB, RfPoint calA, RfPoint calB);
// The raw readings themselves on that common base (A, B).
std::pair<int, int> AlignedRaw(int rawA, int rawB, RfPoint calA, RfPoint calB);

// The squelch level in whole dBuV that the K26 page compares with: the
// threshold text as hex (1 when it is none) through antenna A's calibration.
int K26SquelchDbuv(const std::string &thresholdText, RfPoint calA);

void UpdateK26View(K26View &view, const Levels &levels, RfPoint calA, RfPoint calB,
                   const std::string &thresholdText);

// Signal-drop counting: one drop is one fall of an antenna from at or above
// the squelch level to below it.
struct DropCounter {
    bool countingOn = false;
    bool armedA = false, armedB = false;
    int countA = 0, countB = 0;
    void Clear();
    // True when a count changed.
    bool Update(const AntennaDbuv &dbuv, int squelchDbuv);
};

// --- M4b page ---------------------------------------------------------

int RfSegments(int rawRf, RfPoint calA);   // 0..14
int AfSegments(int audioCode);             // 0..10
int BatterySegments(int batteryCode);      // 0..9

// Start and end angle (degrees) of the diversity pie; nothing for a code
// that leaves the pie as it was.
struct PieAngles {
    int start = 0, end = 0;
    bool operator==(const PieAngles &) const = default;
};
std::optional<PieAngles> DiversityPie(int diversityCode);

// --- squelch indicator (both pages) -------------------------------------

// Threshold in dBuV through the calibration the page uses for it: K26 the
// antenna with the higher calibration low (A when equal), M4b antenna A.
// Nothing when the threshold text is not hex.
std::optional<float> SquelchThresholdDbuv(bool k26, const std::string &thresholdText, RfPoint calA,
                                          RfPoint calB);
// The chart row of a level in dBuV: 155 - trunc(2.5 x dBuV).
int ChartRow(float dbuv);
// K26: red bar width trunc(dBuV x 4.3), 0 below 2, at most 210; the text is
// dBuV with one decimal and "dB".
int K26SquelchBarWidth(float dbuv);
std::string K26SquelchText(float dbuv);
// M4b: the lowest 2 x L of ten segments for level L = 1..5, none otherwise.
int M4bSquelchSegments(const std::string &levelText);

// --- tune and measure ---------------------------------------------------

// The chart row of the level that a tune-and-measure found: 155 when the
// level poll got no reply or the level is at most one row, else
// 155 - rows but at least 5. K26: the larger of the aligned A and B; M4b:
// the one RF reading with antenna A's calibration.
int MeasuredRowK26(const Levels &levels, RfPoint calA, RfPoint calB);
int MeasuredRowM4b(const Levels &levels, RfPoint calA);

} // namespace pagelevels
