// The tool's three export formats besides the project file: curve files
// (*.flt), the filter list of the 32 sections, and the PIC file (*.log) of
// the ten group slots' coefficient words. Formatted here as text; the
// window writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eqtool/eqcore/eqmodel.h"
#include "eqtool/eqcore/projectfile.h"

namespace eqcore {

// Line 1 the grid count, then " <frequency>,<level>" per grid point, six
// decimals each.
std::string FormatCurveFile(const FrequencyGrid& grid, const std::vector<double>& level);
// The curves the three "Save Curve" commands write.
std::vector<double> TargetExportCurve(const EqModel& model);        // targetCurve
std::vector<double> TargetPlusEqExportCurve(const EqModel& model);  // sourceCurve + eqTotal
std::vector<double> ManualEqExportCurve(const EqModel& model);      // sections 26..31

// 32 lines "<fc> <bw> <gain> " (a blank before the line feed).
std::string FormatFilterList(const EqFilterBank& bank);

// Why a curve file or the filter list must not be written: the first value
// that is not a finite number ("inf" in a file reads as no number at all);
// empty when every value is one.
std::string CurveExportError(const FrequencyGrid& grid, const std::vector<double>& level);
std::string FilterListExportError(const EqFilterBank& bank);

// What became of the group's words: all made, or the first slot and
// section (slot by slot, section by section) with a coefficient that has no
// word, and why.
struct GroupWordsResult {
  bool ok = true;
  int slot = -1, section = -1;
  std::string refusal;  // SectionOutOfRangeText of that section
};
// Fills groupWords of every slot from its double-precision design (b0, b1,
// b2, -a1, -a2), with the download's check (eqword.h). When a coefficient
// does not fit, groupWords is left as it was and the result names it.
GroupWordsResult ComputeGroupWords(ProjectGroup& group);
// Per word v with bytes B3 B2 B1 B0 (most significant first) two lines:
// "DW 0x" B2 B3 and "DW 0x" B0 B1, upper-case hex; slot by slot, 160 words
// each: 3 200 lines.
std::string FormatPicFile(const ProjectGroup& group);

}  // namespace eqcore
