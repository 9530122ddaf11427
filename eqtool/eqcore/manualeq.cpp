/*
 * Keeps the manual rows, the three bars and the manual sections of the bank in step. Row texts
 * hold the frequency in kHz, the Q and the gain in dB. ApplyManualEq clamps the texts and turns
 * each row into a section, with fc snapped to the grid and bandwidth fc/Q. It then recomputes
 * those responses, the EQ total and the residual, and moves the bars to the selected row. A bar
 * move records its position and, unless barsBusy is set, writes the selected row's text and
 * applies the EQ again. ApplyManualEq holds barsBusy so that its own bar moves cannot recurse.
 */
#include <algorithm>
#include <cmath>

#include "eqtool/eqcore/eqformat.h"
#include "eqtool/eqcore/eqmodel.h"

namespace eqcore {

namespace {

// Rows are numbered from 1, so row 1 is rows[0]; there is no range check, and callers pass
// 1..kManualRows.
ManualRow& Row(ManualEqState& m, int row) { return m.rows[static_cast<std::size_t>(row - 1)]; }

// Bar position for a Q. 0 and 200 are the bandwidth-zero and shelf markers and map to 0 and
// kBwBarMax; any other Q is counted in hundredths, e.g. 1.57 gives 157.
int QToBwBar(double q) {
  if (q == 0) return 0;
  if (q == 200) return kBwBarMax;
  return static_cast<int>(std::trunc(q * 100));
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Sets barsBusy for its lifetime; an error half-way must not leave the bars dead.
class BusyBars {
 public:
  explicit BusyBars(ManualEqState& m) : m_(m) { m_.barsBusy = true; }
  // Clears the flag even when the body throws; it restores false rather than the value it found.
  ~BusyBars() { m_.barsBusy = false; }
  BusyBars(const BusyBars&) = delete;
  BusyBars& operator=(const BusyBars&) = delete;

 private:
  ManualEqState& m_;
};

}  // namespace

// Limits each row to 0.02..20 kHz, Q 0..200 and -20..20 dB; a text out of range is replaced by the
// limit it passed, e.g. 25 kHz becomes 20.
void EqModel::ClampManualEqEdits() {
  for (int r = 1; r <= kManualRows; ++r) {
    ManualRow& row = Row(manual, r);
    if (ParseNumber(row.frequencyText) * 1000 > 20000) row.frequencyText = FormatNumber(20);
    if (ParseNumber(row.frequencyText) * 1000 < 20) row.frequencyText = FormatNumber(0.02);
    if (ParseNumber(row.qText) > 200) row.qText = FormatNumber(200);
    if (ParseNumber(row.qText) < 0) row.qText = FormatNumber(0);
    if (ParseNumber(row.gainText) > 20) row.gainText = FormatNumber(20);
    if (ParseNumber(row.gainText) < -20) row.gainText = FormatNumber(-20);
  }
}

void EqModel::ApplyManualEq() {
  ClampManualEqEdits();
  BusyBars busy(manual);
  for (int r = 1; r <= kManualRows; ++r) {
    const ManualRow& row = Row(manual, r);
    // Row r drives section kFirstManualSection - 1 + r, so row 1 is kFirstManualSection.
    EqSection& sec = bank[kFirstManualSection - 1 + r];
    double f = ParseNumber(row.frequencyText) * 1000;
    // Only row 2's frequency is cut to whole Hz before the grid lookup.
    if (r == 2) f = std::trunc(f);
    sec.filterFc = grid[NearestGridIndex(f)];
    const double q = ParseNumber(row.qText);
    // Q 0 stores bandwidth 0 and Q 200 stores the kHighShelfBw marker; otherwise the bandwidth is
    // fc / Q, e.g. 1000 Hz at Q 2 gives 500 Hz.
    if (q == 0)
      sec.filterBw = 0;
    else if (q == 200)
      sec.filterBw = kHighShelfBw;
    else
      sec.filterBw = sec.filterFc / q;
    sec.filterGain = ParseNumber(row.gainText);
  }
  for (int s = kFirstManualSection; s < kSectionCount; ++s) {
    EqSection& sec = bank[s];
    // A section with zero fc or zero gain gets a flat zero response over the grid points in use
    // instead of a designed one.
    if (sec.filterFc != 0 && sec.filterGain != 0)
      ComputeFilterResponse(s, sec.filterFc, sec.filterBw, sec.filterGain);
    else
      std::fill(sec.filterResponse.begin(), sec.filterResponse.begin() + grid.gridCount, 0.0);
  }
  RecomputeEqTotal();
  // The residual is what the EQ still has to add: target minus EQ total minus source; the plotted
  // copy follows it here.
  for (int i = 0; i < grid.gridCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    residualCurve[k] = targetCurve[k] - eqTotal[k] - sourceCurve[k];
    plottedResidual[k] = residualCurve[k];
  }
  redrawPending = true;
  ++manualApplyCount;
  // These bar moves run under barsBusy, so they only move the bars to the selected row's values;
  // they neither rewrite the row nor apply again.
  if (manual.selectedRow >= 1 && manual.selectedRow <= kManualRows) {
    const ManualRow& row = Row(manual, manual.selectedRow);
    SetFcBar(NearestGridIndex(ParseNumber(row.frequencyText) * 1000));
    SetBwBar(QToBwBar(ParseNumber(row.qText)));
    SetGainBar(static_cast<int>(std::trunc(ParseNumber(row.gainText) * 100)));
  }
}

void EqModel::SelectRow(int row) {
  if (row < 1 || row > kManualRows) return;
  manual.selectedRow = row;
  ClampManualEqEdits();
  // Each bar move below may rewrite the row and apply the EQ; later moves
  // read the row as the earlier ones left it.
  double f = ParseNumber(Row(manual, row).frequencyText) * 1000;
  // Row 1 floors its frequency before the grid lookup, where ApplyManualEq truncates row 2's.
  if (row == 1) f = std::floor(f);
  SetFcBar(NearestGridIndex(f));
  SetBwBar(QToBwBar(ParseNumber(Row(manual, row).qText)));
  SetGainBar(static_cast<int>(std::trunc(ParseNumber(Row(manual, row).gainText) * 100)));
}

void EqModel::SetFcBar(int position) {
  position = Clamp(position, 0, kFcBarMax);
  // An unchanged position does nothing, so a row's text is rewritten only when the bar really
  // moves.
  if (position == manual.fcBar) return;
  manual.fcBar = position;
  if (manual.barsBusy) return;
  // The selected row gets grid[position] * 0.001, the grid point's frequency in kHz.
  if (manual.selectedRow >= 1 && manual.selectedRow <= kManualRows)
    Row(manual, manual.selectedRow).frequencyText = FormatNumber(grid[position] * 0.001);
  ApplyManualEq();
}

void EqModel::SetBwBar(int position) {
  position = Clamp(position, 0, kBwBarMax);
  if (position == manual.bwBar) return;
  manual.bwBar = position;
  if (manual.barsBusy) return;
  // Positions are hundredths of Q: 150 writes Q 1.5.
  if (manual.selectedRow >= 1 && manual.selectedRow <= kManualRows)
    Row(manual, manual.selectedRow).qText = FormatNumber(position * 0.01);
  ApplyManualEq();
}

void EqModel::SetGainBar(int position) {
  position = Clamp(position, kGainBarMin, kGainBarMax);
  if (position == manual.gainBar) return;
  manual.gainBar = position;
  if (manual.barsBusy) return;
  // Positions are hundredths of a dB: -350 writes -3.5 dB.
  if (manual.selectedRow >= 1 && manual.selectedRow <= kManualRows)
    Row(manual, manual.selectedRow).gainText = FormatNumber(position * 0.01);
  ApplyManualEq();
}

// An empty edit text is refused without applying; otherwise every row is applied, not only the one
// edited.
bool EqModel::RowEditEnter(int /*row*/, const std::string& currentText) {
  if (currentText.empty()) return false;
  ApplyManualEq();
  return true;
}

// Bars and selectors stay disabled while the preset is built and are enabled again after the last
// apply.
void EqModel::PresetEq() {
  manual.barsEnabled = false;
  manual.selectorsEnabled = false;
  // The bar moves act on the selected row before all rows are overwritten.
  // A row that is not a number must not block the preset, which replaces it.
  auto moveBar = [&](auto&& move) {
    try {
      move();
    } catch (const ConversionError&) {
    }
  };
  moveBar([&] { SetFcBar(NearestGridIndex(60)); });
  const double presets[kManualRows] = {60, 200, 800, 2400, 6000, 15000};
  // Preset frequencies are snapped to their nearest grid points and written in kHz.
  for (int r = 1; r <= kManualRows; ++r)
    Row(manual, r).frequencyText = FormatNumber(grid[NearestGridIndex(presets[r - 1])] * 0.001);
  moveBar([&] { SetBwBar(100); });
  for (int r = 1; r <= kManualRows; ++r) Row(manual, r).qText = "1";
  moveBar([&] { SetGainBar(0); });
  for (int r = 1; r <= kManualRows; ++r) Row(manual, r).gainText = "0";
  // Row 1 becomes selected; the final apply moves the bars to its preset values.
  manual.selectedRow = 1;
  ApplyManualEq();
  manual.barsEnabled = true;
  manual.selectorsEnabled = true;
}

}  // namespace eqcore
