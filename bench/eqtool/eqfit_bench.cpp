// Fit speed: the plain loops (every trial recomputed in full, as the
// reference of the tests) against the fit engine on one core and on all
// cores, for two realistic microphone responses at Normal and Fast speed.
// The engine must give the same sections bit for bit; the run says so.
//
//   eqfit_bench [--reps N] [--threads N] [--skip-normal-reference]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "eqtool/eqcore/fitengine.h"
#include "tests/eqtool/reference_fit.h"

using namespace eqcore;

namespace {

// Wall time since t0 on the steady clock, in seconds as a double, so sub-millisecond steps still
// register.
double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Compares byte for byte with memcmp rather than with ==, so +0 and -0 count as different and two
// NaNs with the same bits count as equal. It checks each section's Fc, bandwidth, gain and three
// numerator and three denominator coefficients, then the residual and eqTotal curves over all
// kGridPoints, and stops at the first mismatch.
bool SameSections(const EqModel& a, const EqModel& b) {
  for (int n = 0; n < kSectionCount; ++n) {
    const EqSection& x = a.bank[n];
    const EqSection& y = b.bank[n];
    if (std::memcmp(&x.filterFc, &y.filterFc, sizeof(double)) != 0 ||
        std::memcmp(&x.filterBw, &y.filterBw, sizeof(double)) != 0 ||
        std::memcmp(&x.filterGain, &y.filterGain, sizeof(double)) != 0 ||
        std::memcmp(x.filterNumerator.data(), y.filterNumerator.data(), sizeof(double) * 3) != 0 ||
        std::memcmp(x.filterDenominator.data(), y.filterDenominator.data(), sizeof(double) * 3) != 0)
      return false;
  }
  return std::memcmp(a.residualCurve.data(), b.residualCurve.data(), sizeof(double) * kGridPoints) == 0 &&
         std::memcmp(a.eqTotal.data(), b.eqTotal.data(), sizeof(double) * kGridPoints) == 0;
}

// Sums the absolute residual over the model's gridCount points only; the result is printed as the
// fit error before and after.
double ResidualSum(const EqModel& m) {
  double s = 0;
  for (int i = 0; i < m.grid.gridCount; ++i) s += std::fabs(m.residualCurve[i]);
  return s;
}

struct EngineRun {
  // Starts huge so the first rep's time always wins the std::min in RunEngine, giving the best of
  // reps.
  double seconds = 1e300;
  double longestStepMs = 0;
  bool same = true;
  std::int64_t trials = 0;
};

// Runs the engine as the window does: steps of 25 ms, the longest one noted.
EngineRun RunEngine(const EqModel& base, FitSpeed speed, int threads, int reps, const EqModel* ref) {
  // Each rep copies base afresh, so no rep starts from an earlier rep's fitted sections.
  EngineRun r;
  for (int k = 0; k < reps; ++k) {
    EqModel m = base;
    m.fitSpeed = speed;
    FitEngine engine(m, threads);
    const auto t0 = std::chrono::steady_clock::now();
    engine.start();
    for (;;) {
      const auto s0 = std::chrono::steady_clock::now();
      // Each step gets a 25 ms budget; the longest step actually taken across all reps is kept,
      // since a step that overruns its budget is time the window would stay frozen.
      const FitStepResult res = engine.step(std::chrono::milliseconds(25));
      r.longestStepMs = std::max(r.longestStepMs, Seconds(s0) * 1000);
      if (res == FitStepResult::Finished) break;
    }
    r.seconds = std::min(r.seconds, Seconds(t0));
    // Overwritten each rep, so the count is the last rep's.
    r.trials = engine.trialsDone();
    // The model, after the run, is compared with the reference; one mismatching rep is enough to
    // clear same.
    if (ref && !SameSections(m, *ref)) r.same = false;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 3;
  int threads = 8;
  bool skipNormalReference = false;
  // Unknown arguments are ignored, and so is a trailing --reps or --threads with no value; a
  // non-numeric value becomes 0 through atoi.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--reps") && i + 1 < argc) reps = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) threads = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--skip-normal-reference")) skipNormalReference = true;
  }

  EqModel base;
  base.Reset();
  base.PresetEq();
  const std::string dir = EQ_BENCH_DATA_DIR;
  if (!base.LoadTargetCurve(dir + "/condenser_target.dat") || !base.LoadSourceCurve(dir + "/dynamic_source.dat")) {
    std::fprintf(stderr, "cannot load the fixture curves: %s\n", base.statusText.c_str());
    return 1;
  }
  // Applied to base before any copy, so the reference and every engine run start from the same
  // model.
  base.ApplyManualEq();
  std::printf("fit: condenser_target.dat <- dynamic_source.dat, %u hardware threads, best of %d engine runs\n",
              std::thread::hardware_concurrency(), reps);
  std::printf("%-7s %12s %12s %12s %9s %9s %10s %s\n", "speed", "reference s", "1 core s", "N cores s",
              "x 1 core", "x N cores", "max step", "identical");

  bool allSame = true;
  for (FitSpeed speed : {FitSpeed::Normal, FitSpeed::Fast}) {
    const char* name = speed == FitSpeed::Normal ? "Normal" : "Fast";
    EqModel ref = base;
    ref.fitSpeed = speed;
    double refSeconds = 0;
    // Only Normal speed with --skip-normal-reference skips the reference; the speed ratios then
    // print as 0 and the identical column as "-".
    const bool haveRef = !(speed == FitSpeed::Normal && skipNormalReference);
    if (haveRef) {
      const auto t0 = std::chrono::steady_clock::now();
      // Fits ref in place with the plain loops, which is also what SameSections later compares
      // against.
      eqref::ReferenceRunAutoTune(ref);
      refSeconds = Seconds(t0);
    }
    const EngineRun one = RunEngine(base, speed, 1, reps, haveRef ? &ref : nullptr);
    // Same inputs as the one-core run; only the thread count differs, e.g. 8 unless --threads is
    // given.
    const EngineRun many = RunEngine(base, speed, threads, reps, haveRef ? &ref : nullptr);
    const bool same = one.same && many.same;
    allSame = allSame && same;
    std::printf("%-7s %12.3f %12.3f %12.3f %9.1f %9.1f %8.1fms %s\n", name, refSeconds, one.seconds, many.seconds,
                haveRef ? refSeconds / one.seconds : 0.0, haveRef ? refSeconds / many.seconds : 0.0,
                std::max(one.longestStepMs, many.longestStepMs), haveRef ? (same ? "yes" : "NO") : "-");
    // The residual after the fit is taken from ref, so a skipped reference shows the unfitted
    // residual on both sides.
    std::printf("        trials %lld, residual sum %.6f -> %.6f dB\n", static_cast<long long>(one.trials),
                ResidualSum(base), ResidualSum(ref));
  }
  // Exit code 2 marks a run whose sections differed from the reference.
  return allSame ? 0 : 2;
}
