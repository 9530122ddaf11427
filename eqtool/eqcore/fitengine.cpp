#include "eqtool/eqcore/fitengine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "eqtool/eqcore/eqformat.h"
#include "eqtool/eqcore/fitkernel.h"

namespace eqcore {

// ---------------------------------------------------------------------------
// Search ranges and the worst band

namespace {

// Values start, start+step, ... built by repeated addition while the bound
// holds. A step too small to change the value (absurd curve levels) ends
// the range instead of looping for ever.
std::vector<double> AddedRange(double start, double step, double limit, bool inclusive) {
  std::vector<double> out;
  for (double v = start; inclusive ? v <= limit : v < limit; v += step) {
    out.push_back(v);
    if (v + step == v || out.size() >= 100000) break;
  }
  return out;
}

}  // namespace

WorstBand FindWorstBand(const EqModel& m) {
  const auto& r = m.residualCurve;
  const int end = m.NearestGridIndex(21000);
  int kmax = 0;
  double largest = std::fabs(r[0]);
  for (int k = 1; k < end; ++k) {
    const double a = std::fabs(r[static_cast<std::size_t>(k)]);
    if (a > largest) {
      largest = a;
      kmax = k;
    }
  }
  WorstBand wb;
  wb.peak = r[static_cast<std::size_t>(kmax)];
  int j = kmax;
  while (j > 0 && wb.peak * r[static_cast<std::size_t>(j)] >= 0) --j;
  wb.low = m.grid[j];
  if (wb.low < 20) wb.low = 20;
  int i = kmax;
  while (i < m.grid.gridCount - 1 && wb.peak * r[static_cast<std::size_t>(i)] >= 0) ++i;
  wb.high = m.grid[i];
  if (wb.low == wb.high) wb.high = 2 * wb.high;
  if (wb.high > 21000) wb.high = 21000;
  return wb;
}

SearchRanges MakeSearchRanges(const EqModel& m, int n, FitSpeed speed) {
  SearchRanges sr;
  if (n == 0) {
    const double t0 = m.targetCurve[0];
    sr.fc = AddedRange(20, 4, 100, true);
    sr.bw = {0.0};
    sr.gain = AddedRange(t0 - 10, 0.2, t0 + 10, false);
  } else if (n == 1) {
    const double t1 = m.targetCurve[static_cast<std::size_t>(m.grid.gridCount - 1)];
    sr.fc = AddedRange(10000, 500, 20000, true);
    sr.bw = {kHighShelfBw};
    sr.gain = AddedRange(t1 - 10, 0.2, t1 + 10, false);
  } else {
    const WorstBand wb = FindWorstBand(m);
    const double W = wb.high - wb.low;
    sr.fc = AddedRange(wb.low, std::ceil(wb.high - wb.low) * 0.1, wb.high, true);
    if (speed == FitSpeed::Normal) {
      sr.bw = AddedRange(W * 0.05, W * 0.05, W, true);
      sr.gain = AddedRange(wb.peak - 2, 0.05, wb.peak, false);
    } else {
      sr.bw = AddedRange(W * 0.1, W * 0.1, W, true);
      sr.gain = AddedRange(wb.peak - 2, 0.2, wb.peak, false);
    }
  }
  return sr;
}

std::string CalibratingStatusText(int n, int progress) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Calibrating, Filter %2d (%3d", n + 2, progress);
  return std::string(buf) + "%)";
}

// ---------------------------------------------------------------------------
// Worker pool: the calling thread is worker 0.

namespace {

class WorkerPool {
 public:
  explicit WorkerPool(int workers) {
    for (int w = 1; w < workers; ++w) threads_.emplace_back([this, w] { Loop(w); });
  }
  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int size() const { return static_cast<int>(threads_.size()) + 1; }

  // Runs job(worker) on every worker and returns when all are done.
  void Run(const std::function<void(int)>& job) {
    if (threads_.empty()) {
      job(0);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      pending_ = static_cast<int>(threads_.size());
      ++generation_;
    }
    wake_.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
  }

 private:
  void Loop(int w) {
    std::uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* job = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
        job = job_;
      }
      (*job)(w);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--pending_ == 0) done_.notify_one();
      }
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* job_ = nullptr;
  std::uint64_t generation_ = 0;
  int pending_ = 0;
  bool quit_ = false;
};

int ResolveThreads(int threads) {
  if (threads > 0) return threads;
  const unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : static_cast<int>(hw);
}

}  // namespace

// ---------------------------------------------------------------------------

struct FitEngine::Impl {
  int threads = 1;
  std::unique_ptr<WorkerPool> pool;

  // The section being fitted.
  bool sectionActive = false;
  int n = 0;
  SearchRanges ranges;
  std::int64_t total = 0;
  std::int64_t cursor = 0;  // next trial, in loop order
  std::int64_t trialsInSection = 0;
  double bestCost = 0;
  std::int64_t bestTrial = -1;
  bool afterTrial = false;  // the last thing done was a trial: a stop may land here
  double secondsPerTrial = 20e-6;  // wall time per trial of the last blocks
  FitSpeed speed = FitSpeed::Normal;  // taken at start: the menu changes it only with a stop

  GridTrig trig;
  std::vector<double> costs;  // exact costs of the current block (NaN: cannot win)

  double fcOf(std::int64_t t) const {
    const auto per = static_cast<std::int64_t>(ranges.bw.size() * ranges.gain.size());
    return ranges.fc[static_cast<std::size_t>(t / per)];
  }
  double bwOf(std::int64_t t) const {
    const auto g = static_cast<std::int64_t>(ranges.gain.size());
    return ranges.bw[static_cast<std::size_t>((t / g) % static_cast<std::int64_t>(ranges.bw.size()))];
  }
  double gainOf(std::int64_t t) const {
    return ranges.gain[static_cast<std::size_t>(t % static_cast<std::int64_t>(ranges.gain.size()))];
  }
};

FitEngine::FitEngine(EqModel& model, int threads) : model_(model), impl_(std::make_unique<Impl>()) {
  setThreadCount(threads);
}

FitEngine::~FitEngine() = default;

void FitEngine::setThreadCount(int threads) {
  const int t = ResolveThreads(threads);
  if (impl_->pool && impl_->threads == t) return;
  impl_->pool.reset();
  impl_->threads = t;
  impl_->pool = std::make_unique<WorkerPool>(t);
}

int FitEngine::threadCount() const { return impl_->threads; }

bool FitEngine::start() {
  if (running_) return false;
  running_ = true;
  stopRequested_ = false;
  lastRunDone_ = false;
  trialsDone_ = 0;
  model_.fitDisplay.doneLabel.clear();
  // A run always starts the current section's search from its beginning.
  impl_->sectionActive = false;
  impl_->afterTrial = false;
  impl_->speed = model_.fitSpeed;
  return true;
}

void FitEngine::requestStop() {
  if (running_) stopRequested_ = true;
}

void FitEngine::runToEnd() {
  if (!running_) start();
  while (step(std::chrono::microseconds(1000000)) == FitStepResult::Running) {
  }
}

FitStepResult FitEngine::step(std::chrono::microseconds budget) {
  if (!running_) return FitStepResult::Finished;
  Impl& s = *impl_;
  EqModel& m = model_;
  const int count = m.grid.gridCount;

  auto endRun = [&] {
    running_ = false;
    stopRequested_ = false;
    lastRunDone_ = m.fitDisplay.progress == 100;
    if (lastRunDone_) {
      m.fitDisplay.doneLabel = "Done";
      m.statusText = kCalibrationDoneText;
    }
    return FitStepResult::Finished;
  };

  // What the loop does after a trial (recompute the section from its best
  // values, eqTotal, the shown values) only feeds the display: done once
  // before handing control back.
  auto syncDisplay = [&] {
    EqSection& sec = m.bank[s.n];
    if (s.bestTrial >= 0) {
      sec.filterFc = s.fcOf(s.bestTrial);
      sec.filterBw = s.bwOf(s.bestTrial);
      sec.filterGain = s.gainOf(s.bestTrial);
    }
    m.ComputeFilterResponse(s.n, sec.filterFc, sec.filterBw, sec.filterGain);
    m.RecomputeEqTotal();
    if (s.bestTrial >= 0) {
      for (int i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        m.plottedResidual[k] = m.residualCurve[k] - sec.filterResponse[k];
      }
    }
    m.fitDisplay.fcText = FormatNumber(sec.filterFc * 0.001);
    if (sec.filterBw != 0) m.fitDisplay.qText = FormatNumber(std::floor(sec.filterFc / sec.filterBw * 100 + 0.5) * 0.01);
    m.fitDisplay.gainText = FormatNumber(std::floor(sec.filterGain * 100 + 0.5) * 0.01);
  };

  if (stopRequested_ && s.afterTrial) return endRun();

  const auto deadline = std::chrono::steady_clock::now() + budget;
  for (;;) {
    if (!s.sectionActive) {
      if (m.autoTuneIndex >= kFittedSections) return endRun();
      s.n = m.autoTuneIndex;
      m.fitDisplay.sectionNumberText = std::to_string(s.n + 1);
      s.ranges = MakeSearchRanges(m, s.n, s.speed);
      s.total = s.ranges.trialCount();
      s.cursor = 0;
      s.trialsInSection = 0;
      s.bestTrial = -1;
      double startCost = 0;
      for (int i = 0; i < count; ++i) startCost += std::fabs(m.residualCurve[static_cast<std::size_t>(i)]);
      s.bestCost = startCost;
      for (int i = 0; i < count; ++i)
        m.plottedResidual[static_cast<std::size_t>(i)] = m.residualCurve[static_cast<std::size_t>(i)];
      s.trig.Prepare(m);
      s.trig.residualAbsSum = startCost;
      s.sectionActive = true;
    }

    if (s.cursor < s.total) {
      const std::int64_t perFc = static_cast<std::int64_t>(s.ranges.bw.size() * s.ranges.gain.size());
      // Blocks of about 2 ms: long enough to keep the workers busy, short
      // enough for the step's time budget (the window's repaint and Stop).
      const std::int64_t minBlock = static_cast<std::int64_t>(s.threads) * 8;
      std::int64_t blockSize = static_cast<std::int64_t>(0.002 / s.secondsPerTrial);
      blockSize = std::clamp<std::int64_t>(blockSize, minBlock, static_cast<std::int64_t>(s.threads) * 512);
      const auto blockStart = std::chrono::steady_clock::now();
      const std::int64_t begin = s.cursor;
      const std::int64_t end = std::min(s.total, begin + blockSize);
      const auto len = static_cast<std::size_t>(end - begin);
      s.costs.assign(len, 0.0);

      std::atomic<std::int64_t> next{begin};
      std::atomic<double> bound{s.bestCost};
      const double* residual = m.residualCurve.data();
      const std::function<void(int)> job = [&](int) {
        for (;;) {
          const std::int64_t t0 = next.fetch_add(8);
          if (t0 >= end) return;
          const std::int64_t t1 = std::min(end, t0 + 8);
          for (std::int64_t t = t0; t < t1; ++t) {
            const Biquad q = DesignEqFilter(s.fcOf(t), s.bwOf(t), s.gainOf(t));
            double limit = bound.load(std::memory_order_relaxed);
            const double c = TrialCost(q, residual, s.trig, limit);
            s.costs[static_cast<std::size_t>(t - begin)] = c;
            // Any cost reached in this block may rule out the others: a trial
            // whose cost exceeds it cannot be the block's first minimum.
            while (c < limit && !bound.compare_exchange_weak(limit, c, std::memory_order_relaxed)) {
            }
          }
        }
      };
      s.pool->Run(job);

      // Strict improvement in loop order: the first trial of the lowest cost wins.
      for (std::int64_t t = begin; t < end; ++t) {
        const double c = s.costs[static_cast<std::size_t>(t - begin)];
        if (c < s.bestCost) {
          s.bestCost = c;
          s.bestTrial = t;
        }
      }
      // The loop asks for a redraw after the last bandwidth of each centre frequency.
      if (end / perFc != begin / perFc) m.redrawPending = true;
      const double blockSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - blockStart).count();
      s.secondsPerTrial = 0.5 * s.secondsPerTrial + 0.5 * std::max(blockSeconds / static_cast<double>(len), 1e-9);
      s.cursor = end;
      s.trialsInSection += static_cast<std::int64_t>(len);
      trialsDone_ += static_cast<std::int64_t>(len);
      m.fitDisplay.trialFc = s.fcOf(end - 1);
      m.fitDisplay.trialBw = s.bwOf(end - 1);
      m.fitDisplay.trialGain = s.gainOf(end - 1);
      s.afterTrial = true;
    } else {
      // All trials of the section done (possibly none): commit and move on.
      // The loop checks for a stop only after a trial, so this never ends a step.
      if (s.trialsInSection > 0) syncDisplay();
      EqSection& sec = m.bank[s.n];
      for (int i = 0; i < count; ++i) m.residualCurve[static_cast<std::size_t>(i)] -= sec.filterResponse[static_cast<std::size_t>(i)];
      m.fitDisplay.progress = (s.n * 100 + 100) / 26;
      m.statusText = CalibratingStatusText(s.n, m.fitDisplay.progress);
      m.autoTuneIndex += 1;
      s.sectionActive = false;
      s.afterTrial = false;
      continue;
    }

    if (stopRequested_ || std::chrono::steady_clock::now() >= deadline) {
      syncDisplay();
      if (stopRequested_) return endRun();
      return FitStepResult::Running;
    }
  }
}

}  // namespace eqcore
