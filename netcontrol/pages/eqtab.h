// The M4b page's "Microphone EQ" tab without a window: the EQ preset
// buttons' exchanges, the preset files "EQ0.dat".."EQ8.dat" and the curve
// drawn from them on the 660-point frequency axis the EQ tool uses.
#pragma once

#include "common/frequencygrid.h"

#include <array>
#include <string>

class DetailPage;

namespace eqtab {

inline constexpr int kAxisPoints = freqgrid::kPoints; // 660
inline constexpr int kMaxPairs = 22050;
inline constexpr int kMaxModelChars = 31;
// A preset's levels lie well inside this; a file with a level beyond it is
// no preset (and would draw the curve off any chart).
inline constexpr double kMaxLevelDb = 60.0;
inline constexpr int kUserPreset = 9;

// What the tab shows: the axis, the curve on it and the capsule model.
struct EqView {
    std::array<double, kAxisPoints> EqAxis {};
    std::array<double, kAxisPoints> EqCurve {};
    double EqReferenceGain = 0.0;
    double LevelMax = 20.0, LevelMin = -20.0;
    std::string CapsuleText = "QN52"; // StaticText90
};

// The axis (the EQ tool's grid), a flat curve, reference 0, range +-20 dB.
void BuildEqFrequencyAxis(EqView &view);

// Reads a preset file into the curve. True when it was read; false for a
// file that does not open or lies outside the format (no or one pair, more
// than 22 050 pairs, a model token longer than 31 characters, no frequency
// of 100 Hz or more, a value that is not a finite number, a frequency <= 0,
// frequencies that do not rise). On false the view is unchanged.
bool LoadEqFile(EqView &view, const std::string &path);
// The same on the file's text (tests).
bool LoadEqText(EqView &view, const std::string &text);

// Which preset the tab was asked to show and what became of it.
enum class PresetShown { FromFile, UserDefine, CantOpen };
// n 0..8: "<folder>EQ<n>.dat"; 9: "User Define" and a flat curve; any other
// n: nothing opens. `folder` ends with its separator. A failure leaves a
// flat curve; the caller says "Can't Open File" for CantOpen.
PresetShown OpenEqPreset(EqView &view, int n, const std::string &folder);

// Two digits for 0..9, plain decimal from 10.
std::string PresetText(int preset);
// A two-digit preset text from the receiver as a number; 0 for anything
// that is not digits.
int PresetNumber(const std::string &text);
// Next (up) or previous preset with wrap at both ends: above `max` comes 0,
// below 0 comes `max`.
int SteppedPreset(int preset, int max, bool up);

// The preset buttons: the page's EqPresetText becomes the next or previous
// preset, the receiver is told (EqPresetCommand, reply read and ignored),
// and the new preset number is returned.
int StepEqPreset(DetailPage &page, bool up);
// EqPresetCommand with the page's EqPresetText; the reply is read and
// otherwise ignored.
void SendEqPreset(DetailPage &page);

// --- drawing geometry -----------------------------------------------------
inline constexpr double kChartLowHz = 20.0;
inline constexpr double kChartHighHz = 24000.0;
// x of a frequency on a chart `width` wide (logarithmic, 20 Hz .. 24 kHz).
int XOfFrequency(double f, int width);
// y of a gain on a chart `height` high: +-R around the reference, with R 5 dB
// beyond the larger range end.
int YOfGain(double g, const EqView &view, int height);
double ChartHalfRange(const EqView &view);

} // namespace eqtab
