// Inner loop of the fit: the cost of one trial section against the residual,
// evaluated with exactly the operations of the plain loop (same formulas,
// same order, same C library calls), so that the chosen sections do not
// depend on how the search is organised.
#pragma once

#include <vector>

#include "eqtool/eqcore/eqmodel.h"

namespace eqcore {

// Per grid point: the table's cos and sin at the whole frequency, and the
// double-angle terms c*c - s*s and 2*c*s, computed as SectionLevelDb does.
struct GridTrig {
  int count = 0;
  std::vector<double> c, s, C2, S2;
  double residualAbsSum = 0;  // sum of |residual|, for the estimate's error bound
  void Prepare(const EqModel& m);
};

// Sum over the grid of |residual[i] - level_i| in index order, level_i being
// the section's level in dB as SectionLevelDb computes it. When the sum is
// proven to exceed `limit`, returns +infinity instead (the trial cannot
// be the first minimum of a search whose best cost is at most `limit`).
double TrialCost(const Biquad& q, const double* residual, const GridTrig& g, double limit);

}  // namespace eqcore
