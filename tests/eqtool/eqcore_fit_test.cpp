/*
 * Checks the eqcore fitting code against eqref::ReferenceRunAutoTune, a plain-loop fit whose
 * results FitEngine must reproduce bit for bit. SyntheticPair builds a target and a source on the
 * grid and applies the manual EQ to get the starting residual. ExpectSameFitState compares every
 * field a fit writes, using memcmp, so that -0.0 and 0.0 count as different. Smaller tests cover
 * the parts the engine uses: FindWorstBand, MakeSearchRanges, the TrialCost early-discard limit
 * and the calibrating status text. The engine tests cover time-budgeted steps, several thread
 * counts, stopping and resuming, and starting again after a complete fit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "eqtool/eqcore/fitengine.h"
#include "eqtool/eqcore/fitkernel.h"
#include "tests/eqtool/reference_fit.h"

using namespace eqcore;

namespace {

// A target and source on the grid with a few features of real microphones.
EqModel SyntheticPair() {
  EqModel m;
  m.Reset();
  m.PresetEq();
  for (int i = 0; i < m.grid.gridCount; ++i) {
    const double f = m.grid[i];
    const double lf = std::log10(f);
    // The target has a 3.5 dB bump centred on 4.5 kHz, a roll-off toward -8 dB below about 60 Hz,
    // and a 0.3 dB ripple in log f.
    m.targetCurve[i] = 3.5 * std::exp(-std::pow((lf - std::log10(4500)) / 0.12, 2)) -
                       8 / (1 + std::pow(f / 60, 2)) + 0.3 * std::sin(lf * 17);
    // The source has a 5 dB bump near 180 Hz, a fall above about 11 kHz and a 1.5 dB dip centred
    // at log10 f = 3.1.
    m.sourceCurve[i] = 5 * std::exp(-std::pow((lf - std::log10(180)) / 0.2, 2)) -
                       6 * std::log10(1 + std::pow(f / 11000, 6)) - 1.5 * std::exp(-std::pow((lf - 3.1) / 0.1, 2));
  }
  m.targetLoaded = true;
  m.ApplyManualEq();  // residual = target - eqTotal - source
  return m;
}

// memcmp compares representations, so 0.0 and -0.0 differ while two NaNs with the same bits match.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

::testing::AssertionResult SameCurve(const std::vector<double>& a, const std::vector<double>& b, int count) {
  // Only the first count entries, the grid points, are compared.
  for (int i = 0; i < count; ++i)
    if (!SameBits(a[i], b[i]))
      return ::testing::AssertionFailure() << "differs at " << i << ": " << a[i] << " vs " << b[i];
  return ::testing::AssertionSuccess();
}

// Everything a fit writes, compared bit for bit.
void ExpectSameFitState(const EqModel& a, const EqModel& b) {
  const int count = a.grid.gridCount;
  EXPECT_EQ(a.autoTuneIndex, b.autoTuneIndex);
  for (int n = 0; n < kSectionCount; ++n) {
    SCOPED_TRACE(::testing::Message() << "section " << n);
    const EqSection& x = a.bank[n];
    const EqSection& y = b.bank[n];
    EXPECT_TRUE(SameBits(x.filterFc, y.filterFc)) << x.filterFc << " vs " << y.filterFc;
    EXPECT_TRUE(SameBits(x.filterBw, y.filterBw)) << x.filterBw << " vs " << y.filterBw;
    EXPECT_TRUE(SameBits(x.filterGain, y.filterGain)) << x.filterGain << " vs " << y.filterGain;
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(SameBits(x.filterNumerator[k], y.filterNumerator[k]));
      EXPECT_TRUE(SameBits(x.filterDenominator[k], y.filterDenominator[k]));
    }
    EXPECT_TRUE(SameCurve(x.filterResponse, y.filterResponse, count));
    for (int k = 0; k < kDisplayPoints; ++k) {
      EXPECT_TRUE(SameBits(x.displayCurve[k].frequency, y.displayCurve[k].frequency));
      EXPECT_TRUE(SameBits(x.displayCurve[k].level, y.displayCurve[k].level));
    }
  }
  EXPECT_TRUE(SameCurve(a.residualCurve, b.residualCurve, count)) << "residualCurve";
  EXPECT_TRUE(SameCurve(a.plottedResidual, b.plottedResidual, count)) << "plottedResidual";
  EXPECT_TRUE(SameCurve(a.eqTotal, b.eqTotal, count)) << "eqTotal";
  EXPECT_EQ(a.fitDisplay.sectionNumberText, b.fitDisplay.sectionNumberText);
  EXPECT_EQ(a.fitDisplay.fcText, b.fitDisplay.fcText);
  EXPECT_EQ(a.fitDisplay.qText, b.fitDisplay.qText);
  EXPECT_EQ(a.fitDisplay.gainText, b.fitDisplay.gainText);
  EXPECT_EQ(a.fitDisplay.progress, b.fitDisplay.progress);
  EXPECT_EQ(a.fitDisplay.trialFc, b.fitDisplay.trialFc);
  EXPECT_EQ(a.fitDisplay.trialBw, b.fitDisplay.trialBw);
  EXPECT_EQ(a.fitDisplay.trialGain, b.fitDisplay.trialGain);
}

// Reference run to completion, computed once; also counts its trials.
std::int64_t gReferenceFastTrials = 0;
// The static is built on the first call only, so gReferenceFastTrials counts the trials of a
// single complete run. The callback returns true after every trial to let the reference run
// continue.
const EqModel& ReferenceFastFit() {
  static EqModel ref = [] {
    EqModel m = SyntheticPair();
    m.fitSpeed = FitSpeed::Fast;
    eqref::ReferenceRunAutoTune(m, [] {
      ++gReferenceFastTrials;
      return true;
    });
    return m;
  }();
  return ref;
}

}  // namespace

// ---------------------------------------------------------------------------

TEST(FindWorstBand, PositivePeakWithNegativeSurroundings) {
  EqModel m;
  m.Reset();
  for (int i = 0; i < m.grid.gridCount; ++i) {
    const double f = m.grid[i];
    // The residual is +1 between 1500 and 2800 Hz and -0.5 elsewhere, with a 4 dB peak at 2015 Hz.
    // low and high are the nearest grid points outside that run of one sign.
    m.residualCurve[i] = (f >= 1500 && f <= 2800) ? 1.0 : -0.5;
    if (f == 2015) m.residualCurve[i] = 4.0;  // a grid point near 2 kHz
  }
  const WorstBand wb = FindWorstBand(m);
  EXPECT_EQ(wb.peak, 4.0);
  EXPECT_EQ(wb.low, 1486);   // highest grid point below 1500 Hz
  EXPECT_EQ(wb.high, 2809);  // lowest grid point above 2800 Hz

  // For section 2 at Normal speed, the gains start at 2.0 and rise to just under the 4 dB peak.
  const SearchRanges normal = MakeSearchRanges(m, 2, FitSpeed::Normal);
  ASSERT_FALSE(normal.gain.empty());
  EXPECT_DOUBLE_EQ(normal.gain.front(), 2.0);
  EXPECT_LT(normal.gain.back(), 4.0);
  EXPECT_GT(normal.gain.back(), 3.9);
  // Repeated addition decides the count: here the twentieth bandwidth
  // overshoots W by rounding and is not tried.
  const double W = wb.high - wb.low;
  std::size_t bwCount = 0;
  // Adds W * 0.05 repeatedly, just as the range is built, and counts the values that stay within
  // W.
  for (double bw = W * 0.05; bw <= W; bw += W * 0.05) ++bwCount;
  EXPECT_EQ(normal.bw.size(), bwCount);
  EXPECT_EQ(normal.bw.size(), 19u);
  const SearchRanges fast = MakeSearchRanges(m, 2, FitSpeed::Fast);
  // Fast speed tries 10 gains and 10 bandwidths.
  EXPECT_EQ(fast.gain.size(), 10u);
  EXPECT_EQ(fast.bw.size(), 10u);
}

TEST(FindWorstBand, Cases) {
  struct Case {
    const char* name;
    double (*residual)(double f);
    double peak, low, high;
  };
  // "positive everywhere" finds its peak at 20741 Hz because the search stops at 21 kHz, and the
  // band then spans 20 to 21000 Hz. With "all zero", no sign change bounds the band. Among equal
  // magnitudes the first in grid order wins, and its neighbours of opposite sign, 99 and 101 Hz,
  // bound it.
  const Case cases[] = {
      {"negative peak", [](double f) { return f == 504 ? -5.0 : (f > 300 && f < 900 ? -1.0 : 0.5); }, -5, 300, 906},
      {"positive everywhere", [](double f) { return 1 + f / 1e5; }, 1 + 20741 / 1e5, 20, 21000},
      {"all zero", [](double) { return 0.0; }, 0, 20, 21000},
      {"largest beyond 21 kHz is ignored", [](double f) { return f > 21000 ? 9.0 : (f == 1000 ? 2.0 : -0.1); }, 2, 991, 1009},
      {"first of equal magnitudes", [](double f) { return (f == 100 || f == 1000) ? 3.0 : -1.0; }, 3, 99, 101},
      {"peak at the first point", [](double f) { return f == 20 ? -3.0 : 1.0; }, -3, 20, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EqModel m;
    m.Reset();
    for (int i = 0; i < m.grid.gridCount; ++i) m.residualCurve[i] = c.residual(m.grid[i]);
    const WorstBand wb = FindWorstBand(m);
    EXPECT_DOUBLE_EQ(wb.peak, c.peak);
    EXPECT_EQ(wb.low, c.low);
    EXPECT_EQ(wb.high, c.high);
  }
}

TEST(SearchRanges, ValuesComeFromRepeatedAddition) {
  EqModel m;
  m.Reset();
  // targetCurve[0] is set to t0 so that section 0's gains centre on it; the values include awkward
  // decimals.
  for (double t0 : {0.0, 0.1, -3.7, 12.34, 0.3}) {
    m.targetCurve[0] = t0;
    m.targetCurve[659] = -t0;
    std::vector<double> expect;
    // Gains run from t0 - 10 to below t0 + 10 by repeated 0.2 additions, so the rounding of the
    // sum fixes both the values and the count, and they are compared exactly.
    for (double g = t0 - 10; g < t0 + 10; g += 0.2) expect.push_back(g);
    const SearchRanges low = MakeSearchRanges(m, 0, FitSpeed::Normal);
    EXPECT_EQ(low.gain, expect) << t0;
    EXPECT_EQ(low.fc.size(), 21u);
    EXPECT_EQ(low.bw, std::vector<double>{0.0});
    const SearchRanges high = MakeSearchRanges(m, 1, FitSpeed::Fast);
    EXPECT_EQ(high.fc.size(), 21u);
    EXPECT_EQ(high.fc.back(), 20000.0);
    // Section 1 at Fast speed tries 21 centre frequencies ending at 20000 Hz, with the single
    // bandwidth 22050.
    EXPECT_EQ(high.bw, std::vector<double>{22050.0});
  }
}

TEST(SearchRanges, AbsurdLevelsDoNotLoopForEver) {
  EqModel m;
  m.Reset();
  // At 1e17 the spacing between doubles is 16, so adding 0.2 leaves the value unchanged. A range
  // built by repeated addition alone would never reach its end; the limit here is at most two
  // values.
  for (int i = 0; i < m.grid.gridCount; ++i) m.residualCurve[i] = 1e17;
  m.targetCurve[0] = 1e17;
  EXPECT_LE(MakeSearchRanges(m, 2, FitSpeed::Normal).gain.size(), 2u);
  EXPECT_LE(MakeSearchRanges(m, 0, FitSpeed::Normal).gain.size(), 2u);
}

TEST(StatusText, CalibratingFormat) {
  // The first argument is shown plus two in a two-wide field (0 gives " 2", 25 gives "27"), and
  // the second as a three-wide percentage.
  EXPECT_EQ(CalibratingStatusText(0, 3), "Calibrating, Filter  2 (  3%)");
  EXPECT_EQ(CalibratingStatusText(25, 100), "Calibrating, Filter 27 (100%)");
}

// ---------------------------------------------------------------------------

TEST(TrialCost, EqualsThePlainSumAndNeverDiscardsATie) {
  EqModel m = SyntheticPair();
  GridTrig g;
  // After Prepare, the test fills residualAbsSum itself from the residual.
  g.Prepare(m);
  for (int i = 0; i < m.grid.gridCount; ++i) g.residualAbsSum += std::fabs(m.residualCurve[i]);
  int discarded = 0;
  for (int k = 0; k < 400; ++k) {
    const double fc = 20 + 53.7 * k;
    // Every seventh trial uses bandwidth 0 and every eleventh uses 22050, the single values the
    // search ranges give sections 0 and 1.
    const double bw = (k % 7 == 0) ? 0.0 : (k % 11 == 0 ? 22050.0 : fc / (0.3 + 0.05 * (k % 40)));
    const double gain = -12 + 0.061 * k;
    // The plain loop's cost: response through ComputeFilterResponse, then the sum.
    m.ComputeFilterResponse(3, fc, bw, gain);
    double plain = 0;
    // The plain cost is the sum over the grid of |residual - response|, in grid order.
    for (int i = 0; i < m.grid.gridCount; ++i) plain += std::fabs(m.residualCurve[i] - m.bank[3].filterResponse[i]);

    const Biquad q = DesignEqFilter(fc, bw, gain);
    const double* r = m.residualCurve.data();
    // An infinite limit never discards, so the cost must match the plain sum exactly.
    EXPECT_TRUE(SameBits(TrialCost(q, r, g, std::numeric_limits<double>::infinity()), plain)) << k;
    // A limit equal to the cost is a tie: the trial must be evaluated exactly.
    EXPECT_TRUE(SameBits(TrialCost(q, r, g, plain), plain)) << k;
    // Just below it the trial may be discarded, never given a wrong cost.
    const double below = TrialCost(q, r, g, std::nextafter(plain, 0.0));
    EXPECT_TRUE(SameBits(below, plain) || std::isinf(below)) << k;
    // Far below it the estimate discards the trial.
    if (std::isinf(TrialCost(q, r, g, plain * 0.9))) ++discarded;
  }
  // With a limit of 0.9 times the true cost, all 400 trials are discarded.
  EXPECT_EQ(discarded, 400);
}

TEST(FitEngine, FastFitMatchesThePlainLoopsBitForBit) {
  const EqModel& ref = ReferenceFastFit();
  // One and four threads must both give the reference bits, so splitting the work does not change
  // any sum.
  for (int threads : {1, 4}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    EqModel m = SyntheticPair();
    m.fitSpeed = FitSpeed::Fast;
    FitEngine engine(m, threads);
    ASSERT_TRUE(engine.start());
    int steps = 0;
    while (engine.step(std::chrono::microseconds(2000)) == FitStepResult::Running) ++steps;
    EXPECT_GT(steps, 0);
    EXPECT_FALSE(engine.isRunning());
    EXPECT_TRUE(engine.lastRunDone());
    ExpectSameFitState(m, ref);
    EXPECT_EQ(m.fitDisplay.doneLabel, "Done");
    EXPECT_EQ(m.statusText, " Calibration Done !!");
    EXPECT_EQ(m.autoTuneIndex, 26);
  }
  // The fit did something: the residual shrank and sections were placed.
  double before = 0, after = 0;
  const EqModel start = SyntheticPair();
  // 660 is the grid size used throughout these tests.
  for (int i = 0; i < 660; ++i) {
    before += std::fabs(start.residualCurve[i]);
    after += std::fabs(ref.residualCurve[i]);
  }
  EXPECT_LT(after, before * 0.5);
  EXPECT_NE(ref.bank[0].filterGain, 0.0);
  EXPECT_NE(ref.bank[2].filterGain, 0.0);
  // The reference run leaves the last progress text, while the engine ends on " Calibration Done
  // !!". ExpectSameFitState does not compare statusText.
  EXPECT_EQ(ref.statusText, "Calibrating, Filter 27 (100%)");
}

TEST(FitEngine, NormalPeakingSectionsMatchThePlainLoops) {
  // The last four sections at Normal speed, from a state with the first 22 flat.
  EqModel ref = SyntheticPair();
  ref.autoTuneIndex = 22;
  // Copied before the reference run, so both fits start from section 22 with the same state.
  EqModel m = ref;
  eqref::ReferenceRunAutoTune(ref);
  FitEngine engine(m, 3);
  engine.runToEnd();
  ExpectSameFitState(m, ref);
}

TEST(FitEngine, StopAndResumeMatchThePlainLoops) {
  for (int threads : {1, 3}) {
    // Stop before the first step, after the first, in the shelves, among the peaking sections.
    ReferenceFastFit();
    // A complete run has more than 8000 trials, so the stop points cover the range.
    ASSERT_GT(gReferenceFastTrials, 8000);
    for (std::int64_t trialsBeforeStop : {std::int64_t{0}, std::int64_t{1}, std::int64_t{2500}, gReferenceFastTrials / 2}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, stop after " << trialsBeforeStop << " trials");
      EqModel m = SyntheticPair();
      m.fitSpeed = FitSpeed::Fast;
      FitEngine engine(m, threads);
      engine.start();
      while (engine.trialsDone() < trialsBeforeStop)
        ASSERT_EQ(engine.step(std::chrono::microseconds(0)), FitStepResult::Running);
      engine.requestStop();
      EXPECT_TRUE(engine.isRunning());  // until the fit sees the request
      EXPECT_EQ(engine.step(std::chrono::microseconds(0)), FitStepResult::Finished);
      EXPECT_FALSE(engine.isRunning());
      EXPECT_FALSE(engine.lastRunDone());
      EXPECT_EQ(m.fitDisplay.doneLabel, "");
      const std::int64_t trials = engine.trialsDone();
      EXPECT_GE(trials, std::max<std::int64_t>(trialsBeforeStop, 1));  // never before the first trial

      // The plain loops stopped after the same trial.
      EqModel ref = SyntheticPair();
      ref.fitSpeed = FitSpeed::Fast;
      std::int64_t seen = 0;
      // The callback returns false once seen reaches trials, so the reference stops after the same
      // trial and returns false for an interrupted run.
      EXPECT_FALSE(eqref::ReferenceRunAutoTune(ref, [&] { return ++seen < trials; }));
      ExpectSameFitState(m, ref);
      EXPECT_EQ(m.statusText, ref.statusText);

      // Resuming refits the interrupted section from the start of its search
      // and ends where an uninterrupted run ends.
      engine.runToEnd();
      ExpectSameFitState(m, ReferenceFastFit());
    }
  }
}

TEST(FitEngine, StartAfterACompleteFitReportsDoneAgain) {
  EqModel m = SyntheticPair();
  m.fitSpeed = FitSpeed::Fast;
  // autoTuneIndex 26 marks a complete fit, so start() has nothing left to search.
  m.autoTuneIndex = 26;
  m.fitDisplay.progress = 100;
  FitEngine engine(m, 1);
  engine.start();
  EXPECT_EQ(m.fitDisplay.doneLabel, "");
  EXPECT_EQ(engine.step(std::chrono::microseconds(0)), FitStepResult::Finished);
  EXPECT_TRUE(engine.lastRunDone());
  EXPECT_EQ(m.fitDisplay.doneLabel, "Done");
  EXPECT_EQ(m.statusText, " Calibration Done !!");
  // The finish is reported without running a single trial.
  EXPECT_EQ(engine.trialsDone(), 0);
}

TEST(FitEngine, StartWhileRunningIsRefused) {
  EqModel m = SyntheticPair();
  FitEngine engine(m, 1);
  EXPECT_TRUE(engine.start());
  EXPECT_FALSE(engine.start());
  // Stops and steps once so that the test does not leave the engine running.
  engine.requestStop();
  engine.step(std::chrono::microseconds(0));
  EXPECT_FALSE(engine.isRunning());
}

// With target and source both zero, every fitted section keeps zero gain and a flat response.
TEST(FitEngine, AllZeroResidualLeavesEverySectionFlat) {
  EqModel m;
  m.Reset();
  m.PresetEq();
  FitEngine engine(m, 2);
  engine.runToEnd();
  EXPECT_EQ(m.autoTuneIndex, 26);
  for (int n = 0; n < kFittedSections; ++n) {
    EXPECT_EQ(m.bank[n].filterGain, 0.0) << n;
    EXPECT_EQ(m.bank[n].filterResponse[100], 0.0) << n;
  }
  EXPECT_TRUE(engine.lastRunDone());
}

TEST(FitEngine, AStepWithNoTimeLeftHandsBackAfterOneBlock) {
  // Whatever the block size, a step must not run on through whole sections:
  // with no time budget every section takes at least one step of its own.
  EqModel m = SyntheticPair();
  m.fitSpeed = FitSpeed::Fast;
  FitEngine engine(m, 8);
  engine.start();
  int steps = 0;
  std::int64_t trials = 0;
  while (engine.step(std::chrono::microseconds(0)) == FitStepResult::Running) {
    ++steps;
    EXPECT_GT(engine.trialsDone(), trials);  // every step did some trials
    trials = engine.trialsDone();
    EXPECT_LE(m.autoTuneIndex, 26);
  }
  // Every fitted section needs at least one step of its own, so there are at least kFittedSections
  // steps.
  EXPECT_GE(steps, kFittedSections);
  ExpectSameFitState(m, ReferenceFastFit());
}
