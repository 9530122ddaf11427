// Project files, group slots and the three exports of Lumorin's core.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "eqtool/eqcore/eqformat.h"
#include "eqtool/eqcore/exports.h"
#include "eqtool/eqcore/fitengine.h"
#include "eqtool/eqcore/projectfile.h"

using namespace eqcore;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The project's lines with one of them replaced, as one text.
std::string WithLine(const std::vector<std::string>& lines, std::size_t index, const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i == index ? text : lines[i]) + "\n";
  return out;
}

// A value put on one line of a good project, and the start of the reason the
// reader gives for refusing it there.
struct RefusedLine {
  const char* what;
  std::size_t index;  // 0-based
  const char* value;
  const char* says;
};

template <std::size_t N>
void ExpectRefusedWithTheirLine(const std::vector<std::string>& lines, const RefusedLine (&cases)[N]) {
  for (const RefusedLine& c : cases) {
    const ProjectReadResult r = ParseProject(WithLine(lines, c.index, c.value));
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.errorLine, static_cast<int>(c.index) + 1) << c.what << ": " << r.error;
    EXPECT_EQ(r.error.rfind(c.says, 0), 0u) << c.what << ": " << r.error;
  }
}

// The model as the window has it right after start: Reset, then Preset EQ.
EqModel FreshModel() {
  EqModel m;
  m.Reset();
  m.PresetEq();
  return m;
}

// A model with something in every field a project holds.
EqModel BusyModel() {
  EqModel m = FreshModel();
  m.targetPath = "/shows/mics/target_01.dat";
  m.sourcePath = "/shows/mics/source.dat";
  m.targetLoaded = true;
  m.curvesDrawn = true;
  m.sourcePointCount = 123;
  m.lastFilePointCount = 456;
  for (int i = 0; i < m.grid.gridCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    m.targetCurve[k] = std::sin(i * 0.01) * 7.25;
    m.sourceCurve[k] = -3.5 + i * 0.001;
    m.sourcePlusEq[k] = 1.0 / (i + 1);
  }
  for (int s = 0; s < kFittedSections; ++s) {
    m.bank[s].filterFc = 100.0 + 37.5 * s;
    m.bank[s].filterBw = s % 3 == 0 ? 0.0 : 50.0 + s;
    m.bank[s].filterGain = (s % 5) - 2.5;
    m.ComputeFilterResponse(s, m.bank[s].filterFc, m.bank[s].filterBw, m.bank[s].filterGain);
  }
  // Rows: Q 0 (low shelf), Q 200 (high shelf), a gain typed as "3.50", and
  // a first row whose Q the bars only keep to two decimals.
  m.manual.rows[0] = {"1", "2.82842712474619", "3.50"};
  m.manual.rows[1] = {"0.2", "0", "-4"};
  m.manual.rows[2] = {"15", "200", "6"};
  m.manual.rows[3] = {"2.4", "3", "1.25"};
  m.SelectRow(1);
  m.ApplyManualEq();
  m.RecomputeEqTotal();
  m.plotMax = 30;
  m.plotMin = -15;
  m.plotReference = 2.5;
  return m;
}

ProjectGroup BusyGroup() {
  ProjectGroup g;
  for (int slot = 0; slot < kGroupSlots; ++slot) {
    ProjectData d;
    for (int s = 0; s < kSectionCount; ++s) {
      const auto i = static_cast<std::size_t>(s);
      d.fc[i] = 200.0 + 100 * slot + s;
      d.bw[i] = s == 3 ? 0.0 : s == 4 ? kHighShelfBw : 80.0;
      d.gain[i] = s % 4 == 0 ? 0.0 : 1.5 * slot - 6;
    }
    SetGroupSlot(g, slot, d);
  }
  ComputeGroupWords(g);
  return g;
}

}  // namespace

TEST(ProjectFile, FreshStartHasItsLinesInTheirPlaces) {
  const ProjectWriteResult w = FormatProject(FreshModel(), ProjectGroup{}, ProjectExtras{});
  ASSERT_TRUE(w.ok) << w.error;
  ASSERT_EQ(w.text.back(), '\n');
  const std::vector<std::string> l = Lines(w.text);
  ASSERT_EQ(l.size(), 30539u);
  struct Sample {
    int line;  // 1-based
    const char* text;
  } samples[] = {
      {1, "0"},          {2, ""},           {3, "0"},           {4, ""},          // no paths
      {5, "0.060000"},   {6, "60.000000"},  {7, "0"},           // row 1: kHz, Hz (Q 1), gain as typed
      {8, "0.200000"},   {9, "200.000000"}, {20, "15.000000"},  {21, "15000.000000"},
      {23, "0"},         {24, "0"},         // spare flag, curves drawn
      {25, "0.000000"},  {4504, "0"},       // first group value, last group word
      {4505, "0"},       {4506, "660"},     {4507, "0"},        {4508, "0"},
      {4509, "20.000000"},                  // grid point 0
      {4509 + 659, "22000.000000"},         // grid point 659
      {30441, "20.000000"},                 // filterFc of section 0
      {30537, "20.000000"}, {30538, "-20.000000"}, {30539, "0.000000"},  // plot scale
  };
  for (const Sample& s : samples) EXPECT_EQ(l[static_cast<std::size_t>(s.line - 1)], s.text) << "line " << s.line;
}

TEST(ProjectFile, RoundTripKeepsEveryField) {
  const EqModel a = BusyModel();
  const ProjectGroup ga = BusyGroup();
  ProjectExtras xa;
  xa.spareFlag = 7;
  const ProjectWriteResult w = FormatProject(a, ga, xa);
  ASSERT_TRUE(w.ok) << w.error;
  const std::vector<std::string> lines = Lines(w.text);
  EXPECT_EQ(lines[6], "3.50");               // row 1's gain as typed
  EXPECT_EQ(lines[8], "0.000000");           // row 2: Q 0
  EXPECT_EQ(lines[11], "22050.000000");      // row 3: Q 200

  const ProjectReadResult r = ParseProject(w.text);
  ASSERT_TRUE(r.ok) << "line " << r.errorLine << ": " << r.error;
  EqModel b;  // program start, before anything was done
  ProjectGroup gb;
  ProjectExtras xb;
  ApplyProject(r.data, b, gb, xb);

  EXPECT_EQ(b.targetPath, a.targetPath);
  EXPECT_EQ(b.sourcePath, a.sourcePath);
  EXPECT_EQ(xb.spareFlag, 7);
  EXPECT_TRUE(b.curvesDrawn);
  EXPECT_TRUE(b.targetLoaded);
  EXPECT_EQ(b.grid.gridCount, 660);
  EXPECT_EQ(b.sourcePointCount, 123);
  EXPECT_EQ(b.lastFilePointCount, 456);
  EXPECT_EQ(b.plotMax, 30);
  EXPECT_EQ(b.plotMin, -15);
  EXPECT_EQ(b.plotReference, 2.5);
  const double e = 5e-7;  // six decimals
  const std::vector<double> EqModel::*curves[] = {&EqModel::targetCurve, &EqModel::sourceCurve,
                                                  &EqModel::sourcePlusEq};
  // Loading applies the manual EQ again, which recomputes these from the
  // rounded values.
  const std::vector<double> EqModel::*recomputed[] = {&EqModel::eqTotal, &EqModel::residualCurve,
                                                      &EqModel::plottedResidual};
  for (int i = 0; i < 660; ++i) {
    const auto k = static_cast<std::size_t>(i);
    ASSERT_EQ(b.grid.values[k], a.grid.values[k]) << i;
    for (auto c : curves) ASSERT_NEAR((b.*c)[k], (a.*c)[k], e) << i;
    for (auto c : recomputed) ASSERT_NEAR((b.*c)[k], (a.*c)[k], 1e-4) << i;
  }
  for (int s = 0; s < kSectionCount; ++s) {
    EXPECT_NEAR(b.bank[s].filterFc, a.bank[s].filterFc, e) << s;
    EXPECT_NEAR(b.bank[s].filterBw, a.bank[s].filterBw, e) << s;
    EXPECT_NEAR(b.bank[s].filterGain, a.bank[s].filterGain, e) << s;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(b.bank[s].filterNumerator[static_cast<std::size_t>(k)], a.bank[s].filterNumerator[static_cast<std::size_t>(k)], e);
      EXPECT_NEAR(b.bank[s].filterDenominator[static_cast<std::size_t>(k)], a.bank[s].filterDenominator[static_cast<std::size_t>(k)], e);
    }
    for (int i = 0; i < 660; i += 61)
      EXPECT_NEAR(b.bank[s].filterResponse[static_cast<std::size_t>(i)], a.bank[s].filterResponse[static_cast<std::size_t>(i)], 1e-5);
  }
  for (int slot = 0; slot < kGroupSlots; ++slot) {
    const auto sl = static_cast<std::size_t>(slot);
    for (std::size_t s = 0; s < static_cast<std::size_t>(kSectionCount); ++s) {
      EXPECT_NEAR(gb.groupFc[sl][s], ga.groupFc[sl][s], e);
      EXPECT_NEAR(gb.groupBw[sl][s], ga.groupBw[sl][s], e);
      EXPECT_NEAR(gb.groupGain[sl][s], ga.groupGain[sl][s], e);
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(gb.groupNumerator[sl][s][k], ga.groupNumerator[sl][s][k], e);
        EXPECT_NEAR(gb.groupDenominator[sl][s][k], ga.groupDenominator[sl][s][k], e);
      }
      EXPECT_EQ(gb.groupWords[sl][s], ga.groupWords[sl][s]);
    }
  }
  // Rows come back from their sections: the Q bar takes row 1's Q times
  // 100, truncated (282); rows the bars do not touch keep full precision.
  EXPECT_EQ(b.manual.selectedRow, 1);
  EXPECT_EQ(b.manual.bwBar, 282);
  EXPECT_EQ(b.manual.rows[0].gainText, "3.5");
  EXPECT_EQ(b.manual.rows[1].qText, "0");
  EXPECT_EQ(b.manual.rows[2].qText, "200");
  EXPECT_EQ(b.manual.rows[3].qText, FormatNumber(a.bank[29].filterFc / a.bank[29].filterBw));
  EXPECT_TRUE(b.redrawPending);
}

TEST(ProjectFile, MalformedProjectsAreRefusedWithTheirLine) {
  const ProjectWriteResult w = FormatProject(BusyModel(), BusyGroup(), ProjectExtras{});
  ASSERT_TRUE(w.ok);
  const std::string& good = w.text;
  const std::vector<std::string> lines = Lines(good);
  auto join = [](const std::vector<std::string>& l) {
    std::string out;
    for (const std::string& s : l) out += s + "\n";
    return out;
  };
  auto replaced = [&](std::size_t index, const std::string& text) {
    std::vector<std::string> l = lines;
    l[index] = text;
    return join(l);
  };
  struct Case {
    const char* what;
    std::string text;
    int line;  // where the reader notices; 0: any
  } cases[] = {
      {"empty file", "", 1},
      {"cut in the group words", good.substr(0, good.find("\n", good.size() / 8)), 0},
      {"cut before the plot reference", join(std::vector<std::string>(lines.begin(), lines.end() - 1)), 0},
      {"a word in a curve", replaced(5000, "abc"), 5001},
      {"not a number", replaced(5000, "nan"), 5001},
      {"infinite", replaced(5000, "inf"), 5001},
      {"two commas", replaced(4, "0,06,1"), 5},
      {"a comma beside a point", replaced(4, "1,000.5"), 5},
      {"a comma in a whole number", replaced(4505, "660,0"), 4506},
      {"grid count too large", replaced(4505, "30000"), 4506},
      {"negative grid count", replaced(4505, "-1"), 4506},
      {"a real where a count stands", replaced(4505, "660.5"), 4506},
      {"path length beyond 511", replaced(0, "600"), 1},
      {"path shorter than its length", replaced(0, "40"), 0},
      {"path longer than its length", replaced(0, "5"), 0},
      {"more values than a project has", good + "1.000000\n", 30540},
  };
  for (const Case& c : cases) {
    const ProjectReadResult r = ParseProject(c.text);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_FALSE(r.error.empty()) << c.what;
    EXPECT_GE(r.errorLine, 1) << c.what;
    if (c.line) {
      EXPECT_EQ(r.errorLine, c.line) << c.what << ": " << r.error;
    }
  }
  // A file written elsewhere with CR LF line ends reads the same.
  std::string crlf;
  for (const std::string& s : lines) crlf += s + "\r\n";
  EXPECT_TRUE(ParseProject(crlf).ok);
}

// A writer that follows a decimal-comma locale puts "1,500000" into every
// number row; such a project reads with the same values as with the point.
TEST(ProjectFile, DecimalCommaRowsReadAsThePoint) {
  const ProjectWriteResult w = FormatProject(BusyModel(), BusyGroup(), ProjectExtras{});
  ASSERT_TRUE(w.ok);
  std::vector<std::string> lines = Lines(w.text);
  std::string comma;
  int changed = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string l = lines[i];
    if (i >= 4) {  // not the paths, whose dots are part of the names
      const std::size_t dot = l.find('.');
      if (dot != std::string::npos) {
        l[dot] = ',';
        ++changed;
      }
    }
    comma += l + "\n";
  }
  ASSERT_GT(changed, 28000);  // every real row
  const ProjectReadResult a = ParseProject(w.text);
  const ProjectReadResult b = ParseProject(comma);
  ASSERT_TRUE(a.ok);
  ASSERT_TRUE(b.ok) << "line " << b.errorLine << ": " << b.error;
  EXPECT_EQ(b.data.targetPath, "/shows/mics/target_01.dat");
  for (std::size_t r = 0; r < a.data.rows.size(); ++r) {
    EXPECT_EQ(b.data.rows[r].frequency, a.data.rows[r].frequency);
    EXPECT_EQ(b.data.rows[r].bandwidth, a.data.rows[r].bandwidth);
    EXPECT_EQ(b.data.rows[r].gain, a.data.rows[r].gain);
  }
  EXPECT_EQ(b.data.rows[0].gain, 3.5);  // typed "3.50", written "3,50"
  EXPECT_EQ(b.data.group.groupFc, a.data.group.groupFc);
  EXPECT_EQ(b.data.group.groupNumerator, a.data.group.groupNumerator);
  EXPECT_EQ(b.data.group.groupWords, a.data.group.groupWords);
  EXPECT_EQ(b.data.curves, a.data.curves);
  EXPECT_EQ(b.data.responses, a.data.responses);
  EXPECT_EQ(b.data.numerator, a.data.numerator);
  EXPECT_EQ(b.data.fc, a.data.fc);
  EXPECT_EQ(b.data.bw, a.data.bw);
  EXPECT_EQ(b.data.gain, a.data.gain);
  EXPECT_EQ(b.data.plotReference, a.data.plotReference);
}

// Values that read as numbers but lie beyond what the section design takes
// are refused by the reader, with their line, before anything is applied.
TEST(ProjectFile, SectionValuesBeyondTheDesignAreRefusedWithTheirLine) {
  const ProjectWriteResult w = FormatProject(BusyModel(), BusyGroup(), ProjectExtras{});
  ASSERT_TRUE(w.ok);
  const std::vector<std::string> lines = Lines(w.text);
  // 0-based indices: group fc/bw/gain from 24/344/664 (slot by slot), the
  // bank's fc/bw/gain from 30440/30472/30504.
  const RefusedLine cases[] = {
      {"a bandwidth of 5e-324 (Q beyond any double)", 30472 + 27, "5e-324", "section 27: the bandwidth"},
      {"a fitted section's bandwidth of 5e-324", 30472 + 2, "5e-324", "section 2: the bandwidth"},
      {"a gain of -1e308", 30504 + 26, "-1e308", "section 26: the gain"},
      {"a gain of 1e4 dB", 30504 + 5, "10000", "section 5: the gain"},
      {"a centre frequency above half the sample rate", 30440 + 3, "30000", "section 3: the centre frequency"},
      {"a negative bandwidth", 30472 + 8, "-10", "section 8: the bandwidth"},
      {"a group slot's gain", 664 + 7 * 32 + 5, "1e308", "group slot 7 section 5: the gain"},
      {"a group slot's bandwidth", 344 + 2 * 32 + 1, "1e-300", "group slot 2 section 1: the bandwidth"},
      // Coefficients still finite, levels beyond a double: the fit would
      // fill the sums with inf.
      {"a peak of 3100 dB", 30504 + 5, "3100", "section 5: the gain 3100 dB gives levels beyond"},
      {"a low shelf of 5999 dB", 30504 + 3, "5999", "section 3: the gain 5999 dB gives levels beyond"},
      {"a high shelf of 4000 dB", 30504 + 1, "4000", "section 1: the gain 4000 dB gives levels beyond"},
      {"a cut of 3300 dB", 30504 + 7, "-3300", "section 7: the gain -3300 dB gives levels beyond"},
      {"a group slot's gain of 3500 dB", 664 + 3 * 32 + 9, "3500", "group slot 3 section 9: the gain 3500 dB"},
  };
  ExpectRefusedWithTheirLine(lines, cases);
  // Still within the design: the extremes a user or the fit can reach.
  struct Fine {
    std::size_t index;
    const char* value;
  } fine[] = {
      {30440 + 3, "22050"}, {30440 + 3, "5"}, {30472 + 27, "0.05"},
      {30504 + 26, "-60"},  {30504 + 1, "40"}, {344, "0"},
      // The largest peaks and cuts whose levels are numbers.
      {30504 + 5, "3000"},  {30504 + 7, "-3000"}, {30504 + 3, "3000"}, {664 + 3 * 32 + 9, "3000"},
  };
  for (const Fine& f : fine) {
    const ProjectReadResult r = ParseProject(WithLine(lines, f.index, f.value));
    EXPECT_TRUE(r.ok) << f.value << " at " << f.index + 1 << ": " << r.error;
  }
}

// Stored levels (the curves beside the grid, the section responses) whose
// sums would overflow are refused with their line; anything Lumorin itself
// computes, however steep, loads.
TEST(ProjectFile, StoredLevelsBeyondTheLimitAreRefusedWithTheirLine) {
  const ProjectWriteResult w = FormatProject(BusyModel(), BusyGroup(), ProjectExtras{});
  ASSERT_TRUE(w.ok);
  const std::vector<std::string> lines = Lines(w.text);
  // 0-based indices: the seven curves from 4508 (grid, target, source,
  // residual, plotted residual, source plus EQ, EQ total; 660 lines each),
  // the 32 responses from 9128.
  const RefusedLine cases[] = {
      {"a target level of 1e308", 5168 + 10, "1e308", "a value of the target curve 1E308 dB lies beyond 1E300 dB"},
      {"a source level just past the limit", 5828, "-1.000001e300", "a value of the source curve"},
      {"a residual level", 6488 + 300, "7e301", "a value of the residual curve 7E301 dB lies beyond 6.4E301 dB"},
      {"a plotted residual level", 7148 + 1, "-1e308", "a value of the plotted residual"},
      {"a source-plus-EQ level", 7808 + 2, "1.7e308", "a value of the source plus EQ"},
      {"the EQ total's last level", 8468 + 659, "1e305", "a value of the EQ total"},
      {"section 0's first response", 9128, "1e308", "a response value of section 0"},
      {"section 31's response", 9128 + 31 * 660 + 5, "-2e300", "a response value of section 31"},
      {"a target level that is not a number", 5168 + 3, "nan", "a value of the target curve is not a number"},
  };
  ExpectRefusedWithTheirLine(lines, cases);
  // Far beyond any fixed number of dB a curve file holds, yet what the
  // curve reader's extensions and a fit make: loaded as they stand.
  for (const auto& [index, value] : std::vector<std::pair<std::size_t, std::string>>{
           {5168, "-2160.004929"}, {5828, "-2000.5"}, {6488 + 5, "4000"}, {7808 + 2, "3000"},
           {9128 + 31 * 660 + 5, "2001"}, {8468, "-98765432109876543210.123456"}, {6488 + 7, "1e300"},
           {5168 + 1, "-1e300"}, {6488 + 9, "-6.4e301"}, {7808 + 5, "3.3e301"}}) {
    const ProjectReadResult r = ParseProject(WithLine(lines, index, value));
    EXPECT_TRUE(r.ok) << value << " at " << index + 1 << ": " << r.error;
  }
}

namespace {

std::string TempFile(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + "eqcore_project_" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The target of the report: -11.5..+3 dB in 5 Hz steps up to 20 kHz, its
// last point 6 dB below the one before. Its extension to 22 kHz runs to
// some -2160 dB.
std::string SteepEndTarget() {
  std::ostringstream out;
  for (int f = 20; f <= 20000; f += 5) {
    const double level = f == 20000 ? -3.0 : -11.5 + 14.5 * (f - 20) / 19975.0;
    out << f << ',' << FixedSix(level) << '\n';
  }
  return out.str();
}

}  // namespace

// What Lumorin computes from curve files it accepts, saved as a project, is
// loaded back by both readers (Load Project and a group slot), before a fit
// and after it: the report's steep-ended target, and the steepest pair the
// curve reader takes (two points a rounding step apart, 2000 dB between
// them), whose extensions run to some 1e20 dB.
TEST(ProjectFile, WhatLumorinComputesFromItsCurvesLoadsBack) {
  struct Curves {
    const char* what;
    std::string target, source;  // source empty: none
    double reaches;              // some stored level is at least this far from 0 dB
  };
  const Curves cases[] = {
      {"the steep-ended target", SteepEndTarget(), "", 2000},
      {"the steepest curves the reader takes", "20,1000\n20.0000000000001,-1000\n1000,0\n",
       "1,1000\n1.0000000000000002,-1000\n", 1e19},
  };
  for (const Curves& c : cases) {
    EqModel m = FreshModel();
    ASSERT_TRUE(m.LoadTargetCurve(TempFile("target.dat", c.target))) << c.what << ": " << m.statusText;
    if (!c.source.empty()) {
      ASSERT_TRUE(m.LoadSourceCurve(TempFile("source.dat", c.source))) << c.what << ": " << m.statusText;
    }
    double largest = 0;
    for (int i = 0; i < m.grid.gridCount; ++i) largest = std::max(largest, std::fabs(m.residualCurve[static_cast<std::size_t>(i)]));
    EXPECT_GE(largest, c.reaches) << c.what;
    for (const bool fitted : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (fitted ? ", after a fit" : ", before a fit"));
      if (fitted) {
        m.fitSpeed = FitSpeed::Fast;
        FitEngine fit(m, 2);
        fit.runToEnd();
        ASSERT_EQ(m.autoTuneIndex, kFittedSections);
      }
      const ProjectWriteResult w = FormatProject(m, ProjectGroup{}, ProjectExtras{});
      ASSERT_TRUE(w.ok) << w.error;
      const ProjectReadResult r = ParseProject(w.text);
      ASSERT_TRUE(r.ok) << "line " << r.errorLine << ": " << r.error;
      // As a project: the curves come back as saved, and it saves again.
      EqModel loaded = FreshModel();
      ProjectGroup group;
      ProjectExtras extras;
      ApplyProject(r.data, loaded, group, extras);
      for (int i = 0; i < m.grid.gridCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        ASSERT_NEAR(loaded.targetCurve[k], m.targetCurve[k], 1e-6 * std::max(1.0, std::fabs(m.targetCurve[k])));
      }
      const ProjectWriteResult again = FormatProject(loaded, group, extras);
      EXPECT_TRUE(again.ok) << again.error;
      // As a group slot: its sections, designed.
      SetGroupSlot(group, 6, r.data);
      EXPECT_TRUE(GroupSlotHoldsProject(group, 6));
      for (int s = 0; s < kSectionCount; ++s) {
        const auto i = static_cast<std::size_t>(s);
        EXPECT_NEAR(group.groupGain[6][i], m.bank[s].filterGain, 1e-6);
        for (double v : group.groupNumerator[6][i]) EXPECT_TRUE(std::isfinite(v)) << "section " << s;
      }
    }
  }
}

// A project whose stored levels stand at the limit is fitted, stopped after
// its first step or run whole, and can still be saved: the limit keeps the
// sums of the fit finite (the EQ total adds up every stored response). A
// target flat at 3085 dB makes the fit put a low shelf at the very edge of
// the section levels that are numbers: what it saves loads back.
TEST(ProjectFile, AProjectAtTheLevelLimitIsStillSaveableAfterAFit) {
  struct Levels {
    const char* what;
    double level;
    bool everything;  // also the source, the sums and the responses, in bands of both signs
  } const cases[] = {{"stored levels at the limit", kMaxProjectLevelDb, true},
                     {"a target at the edge of the section levels", 3085, false}};
  for (const Levels& c : cases) {
    for (const bool whole : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (whole ? ", whole run" : ", one step"));
      EqModel m = FreshModel();
      for (int i = 0; i < m.grid.gridCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double level = !c.everything || (i / 40) % 2 == 0 ? c.level : -c.level;
        m.targetCurve[k] = level;
        m.residualCurve[k] = level;
        m.plottedResidual[k] = level;
        if (!c.everything) continue;
        m.sourceCurve[k] = -level;
        m.eqTotal[k] = level;
        for (int s = 2; s < kFittedSections; ++s) m.bank[s].filterResponse[k] = kMaxProjectLevelDb;
      }
      const ProjectWriteResult w = FormatProject(m, ProjectGroup{}, ProjectExtras{});
      ASSERT_TRUE(w.ok) << w.error;
      const ProjectReadResult r = ParseProject(w.text);
      ASSERT_TRUE(r.ok) << r.error;
      EqModel loaded = FreshModel();
      ProjectGroup group;
      ProjectExtras extras;
      ApplyProject(r.data, loaded, group, extras);
      loaded.fitSpeed = FitSpeed::Fast;
      FitEngine fit(loaded, 1);
      if (whole) {
        fit.runToEnd();
        EXPECT_EQ(loaded.autoTuneIndex, kFittedSections);
      } else {
        ASSERT_TRUE(fit.start());
        fit.step(std::chrono::microseconds(1));
        fit.requestStop();
        while (fit.step(std::chrono::microseconds(1000)) != FitStepResult::Finished) {
        }
      }
      const ProjectWriteResult again = FormatProject(loaded, group, extras);
      ASSERT_TRUE(again.ok) << again.error;
      const ProjectReadResult back = ParseProject(again.text);
      EXPECT_TRUE(back.ok) << "line " << back.errorLine << ": " << back.error;
      if (whole && !c.everything) {
        EXPECT_GT(loaded.bank[0].filterGain, 3080) << "the fit no longer reaches the edge: the case shows nothing";
      }
    }
  }
}

// Should applying a read project fail part-way, the model, the group slots
// and the extras are as they were.
TEST(ProjectFile, ApplyIsAllOrNothing) {
  const ProjectWriteResult w = FormatProject(BusyModel(), BusyGroup(), ProjectExtras{});
  ProjectReadResult r = ParseProject(w.text);
  ASSERT_TRUE(r.ok);
  // Past the reader's checks: row 2's Q becomes "INF", which the manual EQ
  // cannot convert.
  r.data.bw[27] = 5e-324;
  EqModel m = FreshModel();
  m.targetPath = "/before/target.dat";
  ProjectGroup g;
  g.groupGain[1][1] = 2.5;
  ProjectExtras x;
  x.spareFlag = 3;
  const EqModel before = m;
  EXPECT_THROW(ApplyProject(r.data, m, g, x), ConversionError);
  EXPECT_EQ(m.targetPath, before.targetPath);
  EXPECT_EQ(m.targetCurve, before.targetCurve);
  EXPECT_EQ(m.bank[5].filterFc, before.bank[5].filterFc);
  EXPECT_EQ(m.bank[5].filterResponse, before.bank[5].filterResponse);
  EXPECT_EQ(m.grid.values, before.grid.values);
  EXPECT_EQ(m.manual.rows[1].qText, before.manual.rows[1].qText);
  EXPECT_EQ(g.groupGain[1][1], 2.5);
  EXPECT_EQ(g.groupFc[0][0], 0.0);
  EXPECT_EQ(x.spareFlag, 3);
}

TEST(ProjectFile, UnwritableRowsAndPathsAreRefused) {
  struct Case {
    const char* what;
    std::function<void(EqModel&)> change;
  } cases[] = {
      {"gain with a blank", [](EqModel& m) { m.manual.rows[2].gainText = "1 5"; }},
      {"gain empty", [](EqModel& m) { m.manual.rows[2].gainText = ""; }},
      {"frequency not a number", [](EqModel& m) { m.manual.rows[0].frequencyText = "x"; }},
      {"path too long", [](EqModel& m) { m.targetPath = std::string(512, 'p'); }},
      {"curve not finite", [](EqModel& m) { m.targetCurve[3] = INFINITY; }},
  };
  for (const Case& c : cases) {
    EqModel m = FreshModel();
    c.change(m);
    const ProjectWriteResult w = FormatProject(m, ProjectGroup{}, ProjectExtras{});
    EXPECT_FALSE(w.ok) << c.what;
    EXPECT_FALSE(w.error.empty()) << c.what;
  }
}

TEST(GroupSlots, ASlotTakesOnlyTheSectionParametersOfItsProject) {
  EqModel m = BusyModel();
  const ProjectWriteResult w = FormatProject(m, ProjectGroup{}, ProjectExtras{});
  const ProjectReadResult r = ParseProject(w.text);
  ASSERT_TRUE(r.ok);
  ProjectGroup g = BusyGroup();
  const ProjectGroup before = g;
  SetGroupSlot(g, 4, r.data);
  for (int slot = 0; slot < kGroupSlots; ++slot) {
    const auto sl = static_cast<std::size_t>(slot);
    if (slot != 4) {
      EXPECT_EQ(g.groupFc[sl], before.groupFc[sl]);
      EXPECT_EQ(g.groupNumerator[sl], before.groupNumerator[sl]);
      continue;
    }
    for (int s = 0; s < kSectionCount; ++s) {
      const auto i = static_cast<std::size_t>(s);
      EXPECT_NEAR(g.groupFc[sl][i], m.bank[s].filterFc, 5e-7);
      const Biquad q = DesignEqFilter(g.groupFc[sl][i], g.groupBw[sl][i], g.groupGain[sl][i]);
      EXPECT_EQ(g.groupNumerator[sl][i], q.numerator);
      EXPECT_EQ(g.groupDenominator[sl][i], q.denominator);
    }
  }
  EXPECT_EQ(g.groupWords, before.groupWords);  // filled by the PIC export only
}

TEST(Exports, CurveFileAndFilterListFormats) {
  EqModel m;
  m.grid.gridCount = 3;
  m.grid.values[0] = 20;
  m.grid.values[1] = 1000;
  m.grid.values[2] = 22000;
  std::vector<double> level(kArraySize, 0.0);
  level[0] = 1.5;
  level[1] = -0.25;
  level[2] = 12.0000004;
  const std::string curve = FormatCurveFile(m.grid, level);
  EXPECT_EQ(curve, "3\n 20.000000,1.500000\n 1000.000000,-0.250000\n 22000.000000,12.000000\n");
  // The count line is no point pair, so the curve reader takes nothing.
  EXPECT_EQ(ParseCurveText(curve, true).error, CurveFileError::TooFewPoints);

  m.bank[0].filterFc = 60;
  m.bank[0].filterBw = 0;
  m.bank[0].filterGain = -3.25;
  m.bank[31].filterFc = 15000;
  m.bank[31].filterBw = kHighShelfBw;
  m.bank[31].filterGain = 2;
  const std::vector<std::string> list = Lines(FormatFilterList(m.bank));
  ASSERT_EQ(list.size(), 32u);
  EXPECT_EQ(list[0], "60.000000 0.000000 -3.250000 ");
  EXPECT_EQ(list[1], "20.000000 0.000000 0.000000 ");
  EXPECT_EQ(list[31], "15000.000000 22050.000000 2.000000 ");

  const EqModel busy = BusyModel();
  const std::vector<double> plus = TargetPlusEqExportCurve(busy);
  EXPECT_EQ(plus[100], busy.sourceCurve[100] + busy.eqTotal[100]);
  const std::vector<double> manual = ManualEqExportCurve(busy);
  double sum = 0;
  for (int s = kFirstManualSection; s < kSectionCount; ++s) sum += busy.bank[s].filterResponse[200];
  EXPECT_DOUBLE_EQ(manual[200], sum);
}

TEST(Exports, PicWordsAndLines) {
  struct Case {
    double value;
    std::optional<std::uint32_t> word;  // nothing: the value has no word
  } words[] = {
      {1.0, 0x20000000u}, {-1.0, 0xE0000000u}, {-0.5, 0xF0000000u}, {0.0, 0u},
      {0x12345678 / 536870912.0, 0x12345678u},
      {3.9999999999, 0x7FFFFFFFu},  // just below 4
      {-4.0, 0x80000000u},          // the lowest word
      {-1e-12, 0u},                 // toward zero
      {4.0, std::nullopt},          // no longer fits: no word, never the low 32 bits
      {6.61, std::nullopt},  {-10.58, std::nullopt}, {-4.0000001, std::nullopt},
      {NAN, std::nullopt},   {INFINITY, std::nullopt},
  };
  for (const Case& c : words) {
    const std::optional<std::int32_t> w = EqCoefficient(c.value);
    ASSERT_EQ(w.has_value(), c.word.has_value()) << c.value;
    if (w) EXPECT_EQ(static_cast<std::uint32_t>(*w), *c.word) << c.value;
  }

  ProjectGroup g;
  auto put = [&](std::uint32_t v) { g.groupWords[0][0][0] = static_cast<std::int32_t>(v); };
  // Bytes most significant first; the first line carries B2 B3, the second
  // B0 B1. For 12 34 56 78 that gives 3412 and 7856.
  struct Lines2 {
    std::uint32_t word;
    const char* first;
    const char* second;
  } pic[] = {
      {0x20000000u, "DW 0x0020", "DW 0x0000"},
      {0xE0000000u, "DW 0x00E0", "DW 0x0000"},
      {0x12345678u, "DW 0x3412", "DW 0x7856"},
      {0x0000ABCDu, "DW 0x0000", "DW 0xCDAB"},
  };
  for (const Lines2& c : pic) {
    put(c.word);
    const std::vector<std::string> l = Lines(FormatPicFile(g));
    ASSERT_EQ(l.size(), 3200u);
    EXPECT_EQ(l[0], c.first) << std::hex << c.word;
    EXPECT_EQ(l[1], c.second) << std::hex << c.word;
  }

  // A section with gain 0 in every slot is a pass-through: 2^29, 0, 0, 0, 0.
  ProjectGroup flat;
  ProjectData d;
  for (int s = 0; s < kSectionCount; ++s) d.fc[static_cast<std::size_t>(s)] = 1000;
  for (int slot = 0; slot < kGroupSlots; ++slot) SetGroupSlot(flat, slot, d);
  ComputeGroupWords(flat);
  for (const auto& slot : flat.groupWords)
    for (const auto& sec : slot) EXPECT_EQ(sec, (std::array<std::int32_t, 5>{536870912, 0, 0, 0, 0}));
  const std::vector<std::string> l = Lines(FormatPicFile(flat));
  EXPECT_EQ(l[0], "DW 0x0020");
  EXPECT_EQ(l[2], "DW 0x0000");
  EXPECT_EQ(l[3199], "DW 0x0000");
}
