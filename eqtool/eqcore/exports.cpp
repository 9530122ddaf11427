#include "eqtool/eqcore/exports.h"

#include <cmath>
#include <cstdio>

namespace eqcore {

std::string FormatCurveFile(const FrequencyGrid& grid, const std::vector<double>& level) {
  std::string out = std::to_string(grid.gridCount) + "\n";
  for (int i = 0; i < grid.gridCount; ++i) {
    out += ' ';
    out += FixedSix(grid[i]);
    out += ',';
    out += FixedSix(level[static_cast<std::size_t>(i)]);
    out += '\n';
  }
  return out;
}

std::vector<double> TargetExportCurve(const EqModel& model) { return model.targetCurve; }

std::vector<double> TargetPlusEqExportCurve(const EqModel& model) {
  std::vector<double> out(kArraySize, 0.0);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = model.sourceCurve[i] + model.eqTotal[i];
  return out;
}

std::vector<double> ManualEqExportCurve(const EqModel& model) { return model.ManualEqCurve(); }

std::string FormatFilterList(const EqFilterBank& bank) {
  std::string out;
  for (const EqSection& s : bank.sections)
    out += FixedSix(s.filterFc) + " " + FixedSix(s.filterBw) + " " + FixedSix(s.filterGain) + " \n";
  return out;
}

std::int32_t CoefficientWord(double value) {
  const double scaled = std::trunc(536870912.0 * value);
  if (std::isnan(scaled)) return 0;
  // Beyond the 64-bit range the conversion itself would be undefined.
  const double limit = 9223372036854775807.0;
  const std::int64_t whole = scaled >= limit ? INT64_MAX : scaled <= -limit ? INT64_MIN
                                                                           : static_cast<std::int64_t>(scaled);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

void ComputeGroupWords(ProjectGroup& group) {
  for (std::size_t s = 0; s < static_cast<std::size_t>(kGroupSlots); ++s) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(kSectionCount); ++i) {
      auto& w = group.groupWords[s][i];
      for (std::size_t k = 0; k < 3; ++k) w[k] = CoefficientWord(group.groupNumerator[s][i][k]);
      for (std::size_t k = 0; k < 2; ++k) w[3 + k] = CoefficientWord(-group.groupDenominator[s][i][1 + k]);
    }
  }
}

std::string FormatPicFile(const ProjectGroup& group) {
  std::string out;
  out.reserve(3200 * 12);
  auto line = [&](unsigned first, unsigned second) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "DW 0x%1X%1X%1X%1X\n", first >> 4, first & 15u, second >> 4, second & 15u);
    out += buf;
  };
  for (const auto& slot : group.groupWords) {
    for (const auto& section : slot) {
      for (const std::int32_t word : section) {
        const auto v = static_cast<std::uint32_t>(word);
        const unsigned b3 = v >> 24, b2 = (v >> 16) & 255u, b1 = (v >> 8) & 255u, b0 = v & 255u;
        line(b2, b3);
        line(b0, b1);
      }
    }
  }
  return out;
}

}  // namespace eqcore
