/*
 * Fits the filter bank's sections one after another, each by an exhaustive grid search over centre
 * frequency, bandwidth and gain that minimises the summed absolute residual. The first two
 * sections search fixed ranges around the two ends of the target curve; later ones search the
 * same-sign band around the largest remaining residual, found by WorstBand. After each section is
 * chosen, its response is subtracted from the model's residual curve, so each later section fits
 * what the earlier ones left. autoTuneIndex only advances once a section is finished, so a stopped
 * run resumes at the section it stopped in.
 */
#include "tests/eqtool/reference_fit.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "eqtool/eqcore/eqformat.h"

namespace eqref {

using namespace eqcore;

namespace {

struct Band {
  double peak, low, high;
};

Band WorstBand(const EqModel& m) {
  const auto& r = m.residualCurve;
  const int end = m.NearestGridIndex(21000);
  int kmax = 0;
  for (int k = 0; k < end; ++k)
    if (std::fabs(r[k]) > std::fabs(r[kmax])) kmax = k;
  Band b;
  b.peak = r[kmax];
  int j = kmax;
  while (j > 0 && b.peak * r[j] >= 0) j--;
  b.low = m.grid[j];
  if (b.low < 20) b.low = 20;
  int i = kmax;
  while (i < m.grid.gridCount - 1 && b.peak * r[i] >= 0) i++;
  b.high = m.grid[i];
  // A band one grid point wide is widened to an octave above it.
  if (b.low == b.high) b.high = 2 * b.high;
  if (b.high > 21000) b.high = 21000;
  return b;
}

}  // namespace

bool ReferenceRunAutoTune(EqModel& m, const std::function<bool()>& afterTrial) {
  const int count = m.grid.gridCount;
  std::vector<double> trial(kArraySize, 0.0);
  while (m.autoTuneIndex < kFittedSections) {
    const int n = m.autoTuneIndex;
    m.fitDisplay.sectionNumberText = std::to_string(n + 1);

    double fcStart, fcEnd, fcStep, bwStart, bwEnd, bwStep, gStart, gEnd, gStep;
    bool singleBw = false;
    if (n == 0 || n == 1) {
      const double t = n == 0 ? m.targetCurve[0] : m.targetCurve[count - 1];
      fcStart = n == 0 ? 20 : 10000;
      fcEnd = n == 0 ? 100 : 20000;
      fcStep = n == 0 ? 4 : 500;
      bwStart = bwEnd = n == 0 ? 0 : 22050;
      bwStep = 1;
      singleBw = true;
      gStart = t - 10;
      gEnd = t + 10;
      gStep = 0.2;
    } else {
      const Band b = WorstBand(m);
      const double W = b.high - b.low;
      fcStart = b.low;
      fcEnd = b.high;
      // For example, a band from 200 to 450 Hz gives a 25 Hz step.
      fcStep = std::ceil(b.high - b.low) * 0.1;
      const double f = m.fitSpeed == FitSpeed::Normal ? 0.05 : 0.1;
      bwStart = W * f;
      bwEnd = W;
      bwStep = W * f;
      gStart = b.peak - 2;
      gEnd = b.peak;
      gStep = m.fitSpeed == FitSpeed::Normal ? 0.05 : 0.2;
    }

    // Starting from the untouched residual means a trial is kept only if it strictly lowers the
    // cost.
    double best = 0;
    for (int i = 0; i < count; ++i) best += std::fabs(m.residualCurve[i]);
    for (int i = 0; i < count; ++i) m.plottedResidual[i] = m.residualCurve[i];

    EqSection& sec = m.bank[n];
    for (double fc = fcStart; fc <= fcEnd; fc += fcStep) {
      for (double bw = bwStart; bw <= bwEnd; bw += bwStep) {
        // The gain end is exclusive, unlike the frequency and bandwidth ends.
        for (double g = gStart; g < gEnd; g += gStep) {
          m.fitDisplay.trialFc = fc;
          m.fitDisplay.trialBw = bw;
          m.fitDisplay.trialGain = g;
          m.ComputeFilterResponse(n, fc, bw, g);
          double cost = 0;
          for (int i = 0; i < count; ++i) {
            trial[i] = m.residualCurve[i] - sec.filterResponse[i];
            cost += std::fabs(trial[i]);
          }
          if (cost < best) {
            best = cost;
            sec.filterFc = fc;
            sec.filterBw = bw;
            sec.filterGain = g;
            for (int i = 0; i < count; ++i) m.plottedResidual[i] = trial[i];
          }
          // This leaves filterResponse holding the best trial so far, which the subtraction after
          // the loops relies on.
          m.ComputeFilterResponse(n, sec.filterFc, sec.filterBw, sec.filterGain);
          m.RecomputeEqTotal();
          m.fitDisplay.fcText = FormatNumber(sec.filterFc * 0.001);
          if (sec.filterBw != 0)
            m.fitDisplay.qText = FormatNumber(std::floor(sec.filterFc / sec.filterBw * 100 + 0.5) * 0.01);
          m.fitDisplay.gainText = FormatNumber(std::floor(sec.filterGain * 100 + 0.5) * 0.01);
          // Returning here leaves the residual unchanged and autoTuneIndex at this section.
          if (afterTrial && !afterTrial()) return false;
        }
        if (singleBw) break;
      }
      m.redrawPending = true;
    }

    for (int i = 0; i < count; ++i) m.residualCurve[i] -= sec.filterResponse[i];
    // Integer percent of 26 sections: section 0 gives 3, section 25 gives 100.
    m.fitDisplay.progress = (n * 100 + 100) / 26;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Calibrating, Filter %2d (%3d", n + 2, m.fitDisplay.progress);
    m.statusText = std::string(buf) + "%)";
    m.autoTuneIndex += 1;
  }
  return true;
}

}  // namespace eqref
