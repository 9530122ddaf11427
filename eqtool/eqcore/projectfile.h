// Project files (*.prj) and the ten group slots "EQ0".."EQ9".
//
// A project is a text file of one value per line ("\n" ends every line):
// reals in fixed notation with six decimals, whole numbers in decimal, the
// two curve paths after their length, and the manual rows' gain as typed.
// Files are formatted and parsed here as text in memory, written always with
// "." as decimal separator whatever the locale (a decimal comma is accepted
// on reading); the window reads and writes them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "eqtool/eqcore/eqmodel.h"
#include "eqtool/eqcore/eqword.h"

namespace eqcore {

inline constexpr int kGroupSlots = 10;
inline constexpr int kMaxProjectPath = 511;
// The largest Q (centre frequency / bandwidth) a project's peaking section
// may have: far above what the fit or the manual rows make, and small
// enough that the Q bar's hundredths stay whole numbers.
inline constexpr double kMaxSectionQ = 1e6;
// The largest magnitude of a stored level (curves other than the grid, and
// section responses). Not a bound on what a curve may look like: the
// straight-line extensions of the curve reader's steepest files reach some
// 1e20 dB, and a fit leaves the residual beyond any fixed number of dB.
// Only magnitudes that break what is done with them are refused: the window
// and the fit add up to 34 stored levels per point (target, source, 32
// responses) and the fit sums 660 such residuals, which must stay finite.
inline constexpr double kMaxProjectLevelDb = 1e300;
// The largest magnitude of a stored curve that is a sum of the others (the
// residual, the plotted residual, the source plus EQ, the EQ total): a load
// makes them again from the target, the source and the responses, which may
// add up to 34 levels of kMaxProjectLevelDb. So whatever Lumorin saves after
// loading a project also loads.
inline constexpr double kMaxProjectSumDb = 64 * kMaxProjectLevelDb;

// The section parameters of ten projects, kept for the group download and
// the PIC export. Reset does not clear them.
struct ProjectGroup {
  template <typename T>
  using Slots = std::array<std::array<T, kSectionCount>, kGroupSlots>;
  Slots<double> groupFc{}, groupBw{}, groupGain{};
  Slots<std::array<double, 3>> groupNumerator{};    // b0, b1, b2
  Slots<std::array<double, 3>> groupDenominator{};  // 1, a1, a2
  Slots<std::array<std::int32_t, kWordsPerSection>> groupWords{};
};

// What a project file holds besides the model and the group slots.
struct ProjectExtras {
  int spareFlag = 0;  // only written and read back
};

// Everything a project file holds, as read; applied to a model only once
// the whole file has been read and checked.
struct ProjectData {
  std::string targetPath, sourcePath;  // empty: the file had none
  struct Row {
    double frequency = 0, bandwidth = 0, gain = 0;
  };
  std::array<Row, kManualRows> rows{};
  ProjectExtras extras;
  bool curvesDrawn = false;
  ProjectGroup group;
  bool targetLoaded = false;
  int gridCount = 0, sourcePointCount = 0, lastFilePointCount = 0;
  // FrequencyGrid, targetCurve, sourceCurve, residualCurve, plottedResidual,
  // sourcePlusEq, eqTotal: gridCount values each.
  std::array<std::vector<double>, 7> curves;
  std::array<std::vector<double>, kSectionCount> responses;  // gridCount each
  std::array<std::array<double, 3>, kSectionCount> denominator{}, numerator{};
  std::array<double, kSectionCount> fc{}, bw{}, gain{};
  double plotMax = 0, plotMin = 0, plotReference = 0;
};

struct ProjectWriteResult {
  bool ok = false;
  std::string text;   // the file's content when ok
  std::string error;  // why not, when not ok
};
// The project of the model, the group slots and the extras.
ProjectWriteResult FormatProject(const EqModel& model, const ProjectGroup& group,
                                 const ProjectExtras& extras);

struct ProjectReadResult {
  bool ok = false;
  ProjectData data;
  int errorLine = 0;  // 1-based line where the file went wrong
  std::string error;
};
// Reads and checks a whole project: paths of at most 511 bytes, a grid count
// of at most 22 050, every value a finite number, nothing missing, every
// stored level within kMaxProjectLevelDb (the sums within kMaxProjectSumDb),
// every section parameter (of the bank and of the group slots) within what
// the design takes. Reals may carry a decimal comma instead of the point.
ProjectReadResult ParseProject(const std::string& text);

// Puts a read project into the model, group slots and extras, the way
// "Load Project" does: paths only when the file has them, curves zeroed
// beyond the grid count, rows rebuilt from sections 26..31, row 1 selected,
// manual EQ applied. All or nothing: should it throw (ConversionError from
// the manual rows), model, group and extras are as they were.
void ApplyProject(const ProjectData& data, EqModel& model, ProjectGroup& group,
                  ProjectExtras& extras);

// Puts the 32 section parameters of a read project into group slot `slot`
// and designs the slot's sections from them.
void SetGroupSlot(ProjectGroup& group, int slot, const ProjectData& data);

// Empties group slot `slot`: parameters, design and words all zero, as at
// start.
void ClearGroupSlot(ProjectGroup& group, int slot);

// Whether group slot `slot` holds a project's sections. A slot that never
// had a project is all zeros, while every project this tool writes has its
// centre frequencies at 20 Hz or above; so a project's stored group tells
// which of its slots were loaded when it was saved.
bool GroupSlotHoldsProject(const ProjectGroup& group, int slot);

// "%f" of a value, always with "." ("1.000000", "-0.500000").
std::string FixedSix(double value);

}  // namespace eqcore
