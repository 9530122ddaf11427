// Automatic fitting of sections 0..25 (menu "Tool" > "Calibration").
//
// The fit is an exhaustive search per section over centre frequency,
// bandwidth and gain; this engine does it in bounded steps so that the
// window can repaint and honour "Stop" between them:
//
//   Start:  if (engine.isRunning()) engine.requestStop();
//           else { model.fitSpeed = speed; engine.start(); timer starts; }
//   timer:  if (engine.step(std::chrono::milliseconds(25)) == FitStepResult::Finished) {
//              timer stops; if (engine.lastRunDone()) beep;  // "Done" and the
//              // status text are already in the model
//              enable the manual bars; }
//           show model.fitDisplay, model.statusText; redraw if model.redrawPending
//
// At every return of step() the model holds exactly what the plain loop
// would hold after some trial: section n's best values, response, display
// curve and coefficients, eqTotal, plottedResidual (best trial's residual),
// fitDisplay. Trials are evaluated on worker threads when threadCount > 1;
// the chosen sections are bit for bit those of the sequential loop.
//
// While a fit runs, the commands that change its data (loading curves or a
// project, manual rows, Preset EQ, Reset, download) must be refused or must
// stop the fit first (requestStop + one step()).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "eqtool/eqcore/eqmodel.h"

namespace eqcore {

enum class FitStepResult { Running, Finished };

struct WorstBand {
  double peak = 0.0;  // residual at the largest deviation, with its sign
  double low = 0.0;   // Hz
  double high = 0.0;  // Hz
};

// Largest deviation of residualCurve below 21 kHz and the band around it.
WorstBand FindWorstBand(const EqModel& model);

// The values that one section's search runs through, each built by repeated
// addition of the step to the start value, as the loops do.
struct SearchRanges {
  std::vector<double> fc, bw, gain;
  std::int64_t trialCount() const {
    return static_cast<std::int64_t>(fc.size()) * static_cast<std::int64_t>(bw.size()) *
           static_cast<std::int64_t>(gain.size());
  }
};
// n: section 0..25. Uses targetCurve (shelves) or FindWorstBand (peaking).
SearchRanges MakeSearchRanges(const EqModel& model, int n, FitSpeed speed);

// Status text after section n is committed: "Calibrating, Filter %2d (%3d%)".
std::string CalibratingStatusText(int n, int progress);
inline constexpr const char* kCalibrationDoneText = " Calibration Done !!";

class FitEngine {
 public:
  // threads: worker count for the trials; 1 = on the calling thread only,
  // 0 = one per hardware thread.
  explicit FitEngine(EqModel& model, int threads = 0);
  ~FitEngine();
  FitEngine(const FitEngine&) = delete;
  FitEngine& operator=(const FitEngine&) = delete;

  void setThreadCount(int threads);
  int threadCount() const;

  // Start half of Panel1Click: run state on, Label1 emptied; the fit goes on
  // from model.autoTuneIndex at model.fitSpeed. False if already running.
  bool start();
  // Stop half of Panel1Click: the next step() ends the run without more
  // work. The interrupted section keeps its best values and response, the
  // residual is not updated, autoTuneIndex stays (a later start fits that
  // section again from the beginning of its search).
  void requestStop();
  bool isRunning() const { return running_; }

  // Works for about `budget` (at least one block of trials) and returns.
  // Returns Finished once the run ended (all sections done or stopped); the
  // end of Panel1Click has then been done: progress 100 -> Label1 "Done"
  // and status " Calibration Done !!".
  FitStepResult step(std::chrono::microseconds budget);
  // True when the run that just ended left the progress at 100 (beep).
  bool lastRunDone() const { return lastRunDone_; }

  // start() then step() until Finished (tests, benchmark).
  void runToEnd();

  // Trials evaluated so far in this run (all sections).
  std::int64_t trialsDone() const { return trialsDone_; }

 private:
  struct Impl;
  EqModel& model_;
  std::unique_ptr<Impl> impl_;
  bool running_ = false;
  bool stopRequested_ = false;
  bool lastRunDone_ = false;
  std::int64_t trialsDone_ = 0;
};

}  // namespace eqcore
