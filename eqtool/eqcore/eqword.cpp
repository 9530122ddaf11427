/*
 * Turns design coefficients into receiver words. EqCoefficient refuses any value whose truncated,
 * scaled result is not a finite int32. MakeSectionWords gives up at a section's first refusal, and
 * SectionOutOfRangeText explains that refusal.
 */
#include "eqtool/eqcore/eqword.h"

#include <cmath>
#include <cstdio>

namespace eqcore {

std::optional<std::int32_t> EqCoefficient(double value) {
  // Scaling by a power of two is exact: the double holds 2^29 x value.
  const double scaled = value * kWordScale;
  // NaN must be caught here because it fails both range comparisons below and would otherwise
  // reach the cast.
  if (!std::isfinite(scaled)) return std::nullopt;
  const double t = std::trunc(scaled);
  // For example, 4.0 scales to 2147483648 and is refused, while -4.0 gives exactly -2147483648 and
  // is kept.
  if (t < -2147483648.0 || t > 2147483647.0) return std::nullopt;
  return static_cast<std::int32_t>(t);
}

std::optional<SectionWords> MakeSectionWords(const SectionCoefficients& coefficients) {
  SectionWords words{};
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::optional<std::int32_t> w = EqCoefficient(coefficients[k]);
    if (!w) return std::nullopt;
    words[k] = *w;
  }
  return words;
}

std::string SectionOutOfRangeText(int section, double fc, double bw, double gain,
                                  const SectionCoefficients& coefficients) {
  static const char* const kNames[kWordsPerSection] = {"b0", "b1", "b2", "-a1", "-a2"};
  char buf[256];
  std::snprintf(buf, sizeof buf, "section %d (fc %g Hz, bw %g Hz, gain %g dB) does not fit the receiver's range -4..4:",
                section, fc, bw, gain);
  std::string out = buf;
  for (std::size_t k = 0; k < coefficients.size(); ++k) {
    std::snprintf(buf, sizeof buf, "%s %s %.4g", k ? "," : "", kNames[k], coefficients[k]);
    out += buf;
  }
  return out;
}

}  // namespace eqcore
