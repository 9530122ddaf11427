/*
 * Builds the text of curve files, the filter list and the PIC file, and checks values before they
 * are written. The export-error functions report the first non-finite value so the caller can
 * refuse a file. ComputeGroupWords turns every slot's sections into words and replaces groupWords
 * only when all of them fit. FormatPicFile prints whatever groupWords holds, so it reflects the
 * last ComputeGroupWords call that succeeded.
 */
#include "eqtool/eqcore/exports.h"

#include <cmath>
#include <cstdio>

#include "eqtool/eqcore/eqformat.h"

namespace eqcore {

std::string FormatCurveFile(const FrequencyGrid& grid, const std::vector<double>& level) {
  std::string out = std::to_string(grid.gridCount) + "\n";
  for (int i = 0; i < grid.gridCount; ++i) {
    out += ' ';
    out += FixedSix(grid[i]);
    out += ',';
    // level is indexed by grid point, so it needs at least gridCount entries.
    out += FixedSix(level[static_cast<std::size_t>(i)]);
    out += '\n';
  }
  return out;
}

std::vector<double> TargetExportCurve(const EqModel& model) { return model.targetCurve; }

std::vector<double> TargetPlusEqExportCurve(const EqModel& model) {
  // The result always has kArraySize values, whatever the grid count, so sourceCurve and eqTotal
  // must each hold at least that many.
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

std::string CurveExportError(const FrequencyGrid& grid, const std::vector<double>& level) {
  for (int i = 0; i < grid.gridCount; ++i) {
    const double f = grid[i];
    const double v = level[static_cast<std::size_t>(i)];
    // Within a point the frequency is tested before the level, and the first bad point ends the
    // scan.
    if (!std::isfinite(f))
      return "the frequency of point " + std::to_string(i) + " is not a finite number (" + FormatNumber(f) + ")";
    if (!std::isfinite(v))
      return "the level at " + FormatNumber(f) + " Hz (point " + std::to_string(i) + ") is not a finite number (" +
             FormatNumber(v) + ")";
  }
  return {};
}

std::string FilterListExportError(const EqFilterBank& bank) {
  for (int n = 0; n < kSectionCount; ++n) {
    const EqSection& s = bank[n];
    static const char* const kNames[] = {"centre frequency", "bandwidth", "gain"};
    const double values[] = {s.filterFc, s.filterBw, s.filterGain};
    for (int k = 0; k < 3; ++k)
      if (!std::isfinite(values[k]))
        return "the " + std::string(kNames[k]) + " of section " + std::to_string(n) + " is not a finite number (" +
               FormatNumber(values[k]) + ")";
  }
  return {};
}

GroupWordsResult ComputeGroupWords(ProjectGroup& group) {
  GroupWordsResult out;
  // Words gather in a local copy so a refusal leaves group.groupWords untouched.
  ProjectGroup::Slots<SectionWords> words{};
  for (std::size_t s = 0; s < static_cast<std::size_t>(kGroupSlots); ++s) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(kSectionCount); ++i) {
      const auto& b = group.groupNumerator[s][i];
      const auto& a = group.groupDenominator[s][i];
      // The denominator's a[0] is not used; a1 and a2 enter negated, in the receiver's order.
      const SectionCoefficients c{b[0], b[1], b[2], -a[1], -a[2]};
      if (const auto w = MakeSectionWords(c)) {
        words[s][i] = *w;
        continue;
      }
      // A wrapped word would put another filter into the receiver that
      // loads the file: no word of the group is written.
      out.ok = false;
      out.slot = static_cast<int>(s);
      out.section = static_cast<int>(i);
      out.refusal = SectionOutOfRangeText(out.section, group.groupFc[s][i], group.groupBw[s][i],
                                          group.groupGain[s][i], c);
      return out;
    }
  }
  // Reached only when every slot and section produced words.
  group.groupWords = words;
  return out;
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
        // The cast keeps the two's complement bits, so -1 gives two lines of DW 0xFFFF.
        const auto v = static_cast<std::uint32_t>(word);
        const unsigned b3 = v >> 24, b2 = (v >> 16) & 255u, b1 = (v >> 8) & 255u, b0 = v & 255u;
        // For example, word 0x12345678 gives DW 0x3412 then DW 0x7856, with the low byte of each
        // 16-bit half first.
        line(b2, b3);
        line(b0, b1);
      }
    }
  }
  return out;
}

}  // namespace eqcore
