#include "eqtool/eqcore/fitkernel.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace eqcore {

void GridTrig::Prepare(const EqModel& m) {
  count = m.grid.gridCount;
  const auto n = static_cast<std::size_t>(count);
  c.assign(n, 0.0);
  s.assign(n, 0.0);
  C2.assign(n, 0.0);
  S2.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    double fv = std::trunc(m.grid.values[i]);
    if (!(fv >= 0)) fv = 0;
    if (fv > kArraySize - 1) fv = kArraySize - 1;
    const auto f = static_cast<std::size_t>(fv);
    const double ci = m.trig.cosTable[f];
    const double si = m.trig.sinTable[f];
    c[i] = ci;
    s[i] = si;
    C2[i] = ci * ci - si * si;
    S2[i] = 2 * ci * si;
  }
}

namespace {

// Sum of the trial's terms with the C library's log10, in index order: the
// value the plain loop compares.
double ExactCost(double b0, double b1, double b2, double a1, double a2, const double* residual,
                 const GridTrig& g) {
  double sum = 0;
  for (int i = 0; i < g.count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double Nre = b0 * g.C2[k] + b1 * g.c[k] + b2;
    const double Nim = b0 * g.S2[k] + b1 * g.s[k];
    const double Dre = g.C2[k] + a1 * g.c[k] + a2;
    const double Dim = g.S2[k] + a1 * g.s[k];
    const double h = 10 * std::log10((Nre * Nre + Nim * Nim) / (Dre * Dre + Dim * Dim));
    sum += std::fabs(residual[k] - h);
  }
  return sum;
}

// Error bound of the estimate below against 10*log10: its series is good to
// about 3e-9 dB; the bound leaves a wide safety factor.
constexpr double kFastLevelError = 1e-6;

// Terms |residual - 10*log10(x)| with log10 estimated without the C library,
// written so that the compiler can vectorise it: x = m * 2^e with m in
// [sqrt(1/2), sqrt(2)), ln m = 2 atanh(z), z = (m-1)/(m+1), |z| <= 0.1716,
// series to z^9. Returns false when some x is not a positive normal number
// (the estimate would be meaningless there).
// Built for AVX2 as well where the processor has it (chosen at load time);
// the estimate needs no bit-exactness, only its error bound.
__attribute__((target_clones("avx2", "default")))
bool EstimateTerms(double b0, double b1, double b2, double a1, double a2, const double* residual,
                   const GridTrig& g, int n, double* terms) {
  const double* C2 = g.C2.data();
  const double* c = g.c.data();
  const double* S2 = g.S2.data();
  const double* s = g.s.data();
  std::uint64_t bad = 0;
  for (int i = 0; i < n; ++i) {
    const double Nre = b0 * C2[i] + b1 * c[i] + b2;
    const double Nim = b0 * S2[i] + b1 * s[i];
    const double Dre = C2[i] + a1 * c[i] + a2;
    const double Dim = S2[i] + a1 * s[i];
    const double x = (Nre * Nre + Nim * Nim) / (Dre * Dre + Dim * Dim);
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Sign 0 and exponent field 1..2046: a positive normal number. (Branch
    // free: a wrapped-around difference sets the top bit.)
    std::uint64_t field = bits >> 52;
    bad |= ((field - 1) | (2046 - field)) >> 63;
    // Mantissa in [1, 2), then halved when above sqrt(2).
    std::uint64_t mbits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
    const std::uint64_t high = (0x3FF6A09E667F3BCDull - mbits) >> 63;
    mbits -= high << 52;
    field += high;
    double m;
    std::memcpy(&m, &mbits, sizeof m);
    // The exponent as a double: put the field into the mantissa of 2^52.
    const std::uint64_t ebits = field | 0x4330000000000000ull;
    double e;
    std::memcpy(&e, &ebits, sizeof e);
    e = e - 4503599627370496.0 - 1023;
    const double z = (m - 1) / (m + 1);
    const double z2 = z * z;
    const double series = 1 + z2 * (1.0 / 3 + z2 * (1.0 / 5 + z2 * (1.0 / 7 + z2 * (1.0 / 9))));
    const double level = 4.3429448190325182765 * (e * 0.69314718055994530942 + 2 * z * series);
    terms[i] = std::fabs(residual[i] - level);
  }
  return bad == 0;
}

}  // namespace

double TrialCost(const Biquad& q, const double* residual, const GridTrig& g, double limit) {
  const double b0 = q.numerator[0], b1 = q.numerator[1], b2 = q.numerator[2];
  const double a1 = q.denominator[1], a2 = q.denominator[2];

  // First a cheap estimate of the sum with a proven error bound: a trial
  // whose estimate exceeds the limit by more than the bound cannot have an
  // exact cost at or below the limit, so it cannot be the first minimum.
  // Only the others get the exact sum.
  if (std::isfinite(limit) && g.count > 0) {
    double terms[kGridPoints];
    const int n = g.count;
    const bool usable = n <= kGridPoints && EstimateTerms(b0, b1, b2, a1, a2, residual, g, n, terms);
    if (usable) {
      double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      int i = 0;
      for (; i + 4 <= n; i += 4) {
        s0 += terms[i];
        s1 += terms[i + 1];
        s2 += terms[i + 2];
        s3 += terms[i + 3];
      }
      for (; i < n; ++i) s0 += terms[i];
      const double estimate = (s0 + s1) + (s2 + s3);
      // Per point: the estimate's error; on the whole: rounding of both sums
      // and of the differences, far below 1e-9 relative.
      const double margin = n * kFastLevelError + 1e-9 * (estimate + 2 * g.residualAbsSum);
      if (estimate - margin > limit) return std::numeric_limits<double>::infinity();
    }
  }
  return ExactCost(b0, b1, b2, a1, a2, residual, g);
}

}  // namespace eqcore
