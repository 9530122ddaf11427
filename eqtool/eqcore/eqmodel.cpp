/*
 * Numeric core: builds the frequency grid and a whole-hertz cosine/sine table, designs each
 * equaliser section as a biquad at 44100 Hz, evaluates its level in dB at the grid points, and
 * sums sections into curves. ComputeFilterResponse goes from DesignEqFilter through TrigTableEntry
 * to SectionLevelDb for each grid point; RecomputeEqTotal then sums the bank and
 * ComputeSourcePlusEq adds the source. Grid loops run to grid.gridCount, which is 0 until
 * BuildFrequencyGrid, so they do nothing before it.
 */
#include "eqtool/eqcore/eqmodel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "common/frequencygrid.h"
#include "eqtool/eqcore/eqformat.h"

namespace eqcore {

namespace {
constexpr double kPi = std::numbers::pi;

}  // namespace

// ---------------------------------------------------------------------------

void FrequencyGrid::Build() {
  std::fill(values.begin(), values.end(), 0.0);
  const auto axis = freqgrid::Build();
  std::copy(axis.begin(), axis.end(), values.begin());
  gridCount = freqgrid::kPoints;  // 660
}

// Scans all kGridPoints entries whatever gridCount is; the strict < keeps the lower index on a
// tie.
int FrequencyGrid::NearestGridIndex(double x) const {
  double best = std::fabs(x - values[0]);
  int index = 0;
  for (int i = 1; i < kGridPoints; ++i) {
    const double d = std::fabs(x - values[static_cast<std::size_t>(i)]);
    if (d < best) {
      best = d;
      index = i;
    }
  }
  return index;
}

void TrigTable::Fill() {
  cosTable.assign(kArraySize, 0.0);
  sinTable.assign(kArraySize, 0.0);
  for (int f = 0; f < kArraySize; ++f) {
    // Entry f is whole frequency f Hz on the unit circle at 44100 Hz sampling; the 22050 entries
    // stop just below the Nyquist frequency.
    const double w = 2 * kPi * f / 44100;
    cosTable[static_cast<std::size_t>(f)] = std::cos(w);
    sinTable[static_cast<std::size_t>(f)] = std::sin(w);
  }
}

// ---------------------------------------------------------------------------

Biquad DesignEqFilter(double fc, double bw, double g) {
  Biquad q;
  // K prewarps fc for the bilinear transform; V is the amplitude ratio of |g|, 6 dB giving about
  // 2.0, and the sign of g picks the boost or cut formulas below.
  const double K = std::tan(kPi * fc / 44100);
  const double V = std::pow(10.0, 0.05 * std::fabs(g));
  double Q = 0.0;
  if (bw != 0) Q = fc / bw;
  // Zero gain returns before bw is examined, so a flat section has the same coefficients for any
  // bw.
  if (g == 0) return q;  // (1, 0, 0) / (1, 0, 0)

  const double K2 = K * K;
  const double r2 = std::sqrt(2.0);
  auto& b = q.numerator;
  auto& a = q.denominator;
  // Every branch divides by its a0 term, so the denominator leads with 1 as the Biquad form
  // expects.
  a[0] = 1.0;
  if (bw == 0) {
    if (g > 0) {  // low shelf, boost
      const double D = 1 + r2 * K + K2;
      b[0] = (1 + std::sqrt(2 * V) * K + V * K2) / D;
      b[1] = 2 * (V * K2 - 1) / D;
      b[2] = (1 - std::sqrt(2 * V) * K + V * K2) / D;
      a[1] = 2 * (K2 - 1) / D;
      a[2] = (1 - r2 * K + K2) / D;
    } else {  // low shelf, cut; a2 ends in K^2, not V*K^2 (the design as deployed)
      const double D = 1 + std::sqrt(2 * V) * K + V * K2;
      b[0] = (1 + r2 * K + K2) / D;
      b[1] = 2 * (K2 - 1) / D;
      b[2] = (1 - r2 * K + K2) / D;
      a[1] = 2 * (V * K2 - 1) / D;
      a[2] = (1 - std::sqrt(2 * V) * K + K2) / D;
    }
  } else if (bw == kHighShelfBw) {
    if (g > 0) {  // high shelf, boost
      const double D = 1 + r2 * K + K2;
      b[0] = (V + std::sqrt(2 * V) * K + K2) / D;
      b[1] = 2 * (K2 - V) / D;
      b[2] = (V - std::sqrt(2 * V) * K + K2) / D;
      a[1] = 2 * (K2 - 1) / D;
      a[2] = (1 - r2 * K + K2) / D;
    } else {  // high shelf, cut: numerator and denominator have their own divisors
      const double Db = V + std::sqrt(2 * V) * K + K2;
      const double Da = 1 + std::sqrt(2 / V) * K + K2 / V;
      b[0] = (1 + r2 * K + K2) / Db;
      b[1] = 2 * (K2 - 1) / Db;
      b[2] = (1 - r2 * K + K2) / Db;
      a[1] = 2 * (K2 / V - 1) / Da;
      a[2] = (1 - std::sqrt(2 / V) * K + K2 / V) / Da;
    }
  } else {
    if (g > 0) {  // peaking, boost
      const double D = 1 + K / Q + K2;
      b[0] = (1 + V * K / Q + K2) / D;
      b[1] = 2 * (K2 - 1) / D;
      b[2] = (1 - V * K / Q + K2) / D;
      a[1] = 2 * (K2 - 1) / D;
      a[2] = (1 - K / Q + K2) / D;
    } else {  // peaking, cut
      // Peaking cut is the boost with numerator and denominator swapped, so equal |g| gives
      // mirrored levels in dB.
      const double D = 1 + V * K / Q + K2;
      b[0] = (1 + K / Q + K2) / D;
      b[1] = 2 * (K2 - 1) / D;
      b[2] = (1 - K / Q + K2) / D;
      a[1] = 2 * (K2 - 1) / D;
      a[2] = (1 - V * K / Q + K2) / D;
    }
  }
  return q;
}

double SectionPowerRatio(const Biquad& q, double c, double s) {
  const double b0 = q.numerator[0], b1 = q.numerator[1], b2 = q.numerator[2];
  const double a1 = q.denominator[1], a2 = q.denominator[2];
  // Both polynomials are multiplied by z^2 with z = c + js, C2 and S2 being the parts of z^2;
  // since |z^2| = 1 the ratio is |H|^2, and pass-through gives z^2/z^2 = 1, that is 0 dB.
  const double C2 = c * c - s * s;
  const double S2 = 2 * c * s;
  const double Nre = b0 * C2 + b1 * c + b2;
  const double Nim = b0 * S2 + b1 * s;
  const double Dre = C2 + a1 * c + a2;
  const double Dim = S2 + a1 * s;
  return (Nre * Nre + Nim * Nim) / (Dre * Dre + Dim * Dim);
}

double SectionLevelDb(const Biquad& q, double c, double s) { return 10 * std::log10(SectionPowerRatio(q, c, s)); }

std::size_t TrigTableEntry(double frequency) {
  // 20.9 Hz uses entry 20; NaN and negatives fail fv >= 0 and use entry 0; anything above 22049
  // uses the last entry.
  double fv = std::trunc(frequency);
  if (!(fv >= 0)) fv = 0;
  if (fv > kArraySize - 1) fv = kArraySize - 1;
  return static_cast<std::size_t>(fv);
}

bool SectionLevelsAreFinite(const Biquad& q, const std::vector<std::size_t>& entries) {
  // Built once on the first call, apart from any EqModel's trig member, with the same values Fill
  // gives.
  static const TrigTable table = [] {
    TrigTable t;
    t.Fill();
    return t;
  }();
  for (const std::size_t f : entries) {
    const double r = SectionPowerRatio(q, table.cosTable[f], table.sinTable[f]);
    // The negated test also rejects NaN, which fails every comparison.
    if (!(r > 0 && r <= std::numeric_limits<double>::max())) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------

EqModel::EqModel() { trig.Fill(); }

void EqModel::BuildFrequencyGrid() {
  grid.Build();
  plotReference = 0;
  plotMax = 20;
  plotMin = -20;
  std::fill(targetCurve.begin(), targetCurve.begin() + grid.gridCount, 0.0);
  // The frequency bar's range is fixed at 0..kFcBarMax.
}

void EqModel::ComputeDisplayCurve(const Biquad& q, double fc,
                                  std::array<DisplayPoint, kDisplayPoints>& out) {
  // An F of at least 22 keeps log10(F - 19) positive. The low half, k = 0..150, runs from 19 + 1 =
  // 20 Hz to F; the high half, k = 1..150, from just above F to 22050, offsets log-spaced so
  // points crowd near 20 Hz and near F; fc = 1000 puts index 150 at 1000 Hz.
  const double F = fc > 21 ? fc : 22;
  auto level = [&](double f) {
    const double w = 2 * kPi * f / 44100;
    return SectionLevelDb(q, std::cos(w), std::sin(w));
  };
  const double lowSpan = std::log10(F - 19);
  for (int k = 0; k <= 150; ++k) {
    const double f = 19 + std::pow(10.0, lowSpan * k / 150);
    out[static_cast<std::size_t>(k)] = {f, level(f)};
  }
  const double highSpan = std::log10(22050 - F);
  for (int k = 1; k <= 150; ++k) {
    const double f = F + std::pow(10.0, highSpan * k / 150);
    out[static_cast<std::size_t>(150 + k)] = {f, level(f)};
  }
}

void EqModel::ComputeFilterResponse(int n, double fc, double bw, double gain) {
  EqSection& sec = bank[n];
  const Biquad q = DesignEqFilter(fc, bw, gain);
  sec.filterNumerator = q.numerator;
  sec.filterDenominator = q.denominator;
  for (int i = 0; i < grid.gridCount; ++i) {
    // Each grid point takes the level at its whole-hertz table entry, so a fractional grid
    // frequency is evaluated at the hertz below it.
    const std::size_t f = TrigTableEntry(grid[i]);
    sec.filterResponse[static_cast<std::size_t>(i)] = SectionLevelDb(q, trig.cosTable[f], trig.sinTable[f]);
  }
  ComputeDisplayCurve(q, fc, sec.displayCurve);
}

void EqModel::ResetAllFilters() {
  std::fill(sourcePlusEq.begin(), sourcePlusEq.end(), 0.0);
  std::fill(eqTotal.begin(), eqTotal.end(), 0.0);
  for (auto& sec : bank.sections) {
    std::fill(sec.filterResponse.begin(), sec.filterResponse.end(), 0.0);
    sec.filterFc = 20;
    // fc 20, bw 0, gain 0 is a flat section; coefficients and display curves keep their old
    // values.
    sec.filterBw = 0;
    sec.filterGain = 0;
  }
}

void EqModel::ResetAutoFilters() {
  // Manual sections 26..31 keep their responses; eqTotal is not recomputed here.
  for (int n = 0; n < kFittedSections; ++n) {
    EqSection& sec = bank[n];
    std::fill(sec.filterResponse.begin(), sec.filterResponse.end(), 0.0);
    sec.filterFc = 20;
    sec.filterBw = 0;
    sec.filterGain = 0;
  }
}

void EqModel::RecomputeEqTotal() {
  for (int i = 0; i < grid.gridCount; ++i) {
    double sum = 0;
    // Summed in section order, so the rounding is repeatable.
    for (int n = 0; n < kSectionCount; ++n) sum += bank[n].filterResponse[static_cast<std::size_t>(i)];
    eqTotal[static_cast<std::size_t>(i)] = sum;
  }
}

void EqModel::ComputeSourcePlusEq() {
  for (int i = 0; i < grid.gridCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Uses eqTotal as last summed; RecomputeEqTotal must run first to reflect changed sections.
    sourcePlusEq[k] = sourceCurve[k] + eqTotal[k];
  }
}

std::vector<double> EqModel::ManualEqCurve() const {
  std::vector<double> out(kArraySize, 0.0);
  for (int i = 0; i < grid.gridCount; ++i) {
    double sum = 0;
    for (int n = kFirstManualSection; n < kSectionCount; ++n) sum += bank[n].filterResponse[static_cast<std::size_t>(i)];
    out[static_cast<std::size_t>(i)] = sum;
  }
  return out;
}

// ---------------------------------------------------------------------------

void EqModel::Reset() {
  autoTuneIndex = 0;
  targetPath.clear();
  sourcePath.clear();
  targetLoaded = false;
  // Also resets the plot scale; the fills below then clear every curve over its whole capacity,
  // past gridCount too.
  BuildFrequencyGrid();
  ResetAllFilters();
  std::fill(targetCurve.begin(), targetCurve.end(), 0.0);
  std::fill(residualCurve.begin(), residualCurve.end(), 0.0);
  std::fill(plottedResidual.begin(), plottedResidual.end(), 0.0);
  std::fill(sourceCurve.begin(), sourceCurve.end(), 0.0);
  for (auto& sec : bank.sections) {
    std::fill(sec.filterResponse.begin(), sec.filterResponse.end(), 0.0);
    sec.filterFc = 20;
    sec.filterBw = 0;
    sec.filterGain = 0;
  }
  fitDisplay.progress = 0;
  fitDisplay.fcText = "0";
  fitDisplay.sectionNumberText = "0";
  fitDisplay.qText = "0";
  fitDisplay.gainText = "0";
  redrawPending = true;
}

int FilterNumericKey(int key) {
  // 8 is backspace and 13 is Enter; any other key, 'a' for one, returns 0.
  if ((key >= '0' && key <= '9') || key == 8 || key == '-' || key == '.' || key == 13) return key;
  return 0;
}

}  // namespace eqcore
