/*
 * Tests the curve-file path of eqcore. ParseCurveText reads comma-separated frequency,level pairs
 * and refuses bad input with an error code and point index. NormaliseCurve shifts all levels so
 * the reference point sits at 0 dB. ResampleCurve maps the points onto the built FrequencyGrid by
 * log-frequency interpolation, with straight-line extensions past both ends. The free tests call
 * these functions directly, in that order, through Resampled. The CurveFiles fixture writes real
 * files into a per-test temporary folder and goes through EqModel's LoadTargetCurve and
 * LoadSourceCurve, checking the curves, the residual, the status text and a refit with FitEngine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "eqtool/eqcore/fitengine.h"

using namespace eqcore;
namespace fs = std::filesystem;

namespace {

// Gives each test its own empty folder and a model freshly Reset and preset, and removes the
// folder afterwards.
class CurveFiles : public ::testing::Test {
 protected:
  // The folder name joins gtest's random seed and the current test name, so tests do not share
  // files. Removing the folder before creating it clears anything left by an earlier aborted run.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("eqcore_curve_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    model_.Reset();
    model_.PresetEq();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes text in binary mode, so CR LF arrives exactly as given. It creates any subfolders named
  // in name and returns the full path for the Load calls. The temporary ofstream is closed at the
  // end of its statement, so the file is complete before the path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

  fs::path dir_;
  EqModel model_;
};

FrequencyGrid BuiltGrid() {
  FrequencyGrid g;
  g.Build();
  return g;
}

// Runs parse, normalise and resample without a file. y has kArraySize slots, of which the tests
// read the first kGridPoints. A parse error is recorded as a failure but does not stop the
// resample.
std::vector<double> Resampled(const std::string& text, bool isTarget) {
  CurveReadResult r = ParseCurveText(text, isTarget);
  EXPECT_EQ(r.error, CurveFileError::None) << CurveFileErrorText(r);
  NormaliseCurve(r.data);
  std::vector<double> y(kArraySize, 0.0);
  ResampleCurve(BuiltGrid(), r.data, y);
  return y;
}

// ASSERT_TRUE in a void helper returns only from the helper; the failure is still recorded on the
// calling test.
void ExpectAllFinite(const std::vector<double>& y) {
  for (int i = 0; i < kGridPoints; ++i) ASSERT_TRUE(std::isfinite(y[i])) << "grid index " << i;
}

}  // namespace

// ---------------------------------------------------------------------------

TEST(CurveReader, ReadsPairsLikeScanfAndStopsAtTheFirstNonPair) {
  // Each case gives the text and how many pairs the reader keeps. Reading ends at the first item
  // that is not number, comma, number; the text after it is ignored.
  const struct {
    const char* text;
    int points;
  } cases[] = {
      {"20,1\n1000,2\n20000,3\n", 3},
      {"  20, 1\r\n1000,  2\r\n", 2},           // blanks before numbers, CR LF
      {"Freq,Level\n20,1\n1000,2\n", 0},         // a heading yields no points
      {"20,1\n1000,2\nend\n5000,3\n", 2},        // the rest after a non-pair is ignored
      {"20,1\n1000 ,2\n5000,3\n", 1},            // the comma must follow the number
      {"20,1\n1000,\n", 1},                      // second number missing
      {"+20,-1.5e0\n1e3,2.\n.5e4,3\n", 3},       // C number forms
      {"20,1 1000,2 20000,3", 3},                // line ends are only white space
  };
  for (const auto& c : cases) {
    // The point count is checked without the error code, because several of these texts hold fewer
    // than two points.
    const CurveReadResult r = ParseCurveText(c.text, false);
    EXPECT_EQ(static_cast<int>(r.data.frequency.size()), c.points) << c.text;
  }
  // Checks the values as well as the count for the C number forms: "2." reads as 2 and ".5e4" as
  // 5000.
  const CurveReadResult r = ParseCurveText("+20,-1.5e0\n1e3,2.\n.5e4,3\n", false);
  EXPECT_EQ(r.data.frequency, (std::vector<double>{20, 1000, 5000}));
  EXPECT_EQ(r.data.level, (std::vector<double>{-1.5, 2, 3}));
}

TEST(CurveReader, RefusesWhatWouldBreakTheCurves) {
  std::string many;
  // Builds kMaxFilePoints + 1 distinct, rising frequencies, one more than the reader accepts.
  for (int k = 0; k <= kMaxFilePoints; ++k) many += std::to_string(20 + k) + ",0\n";
  // point is the zero-based index the reader reports in errorPoint, or -1 where the case does not
  // check it. 1e400 overflows a double, and 5000 dB is refused like an infinity. In "duplicate in
  // log", the two frequencies differ as doubles yet still count as the same. In the last case both
  // target points are raised to 20 Hz, leaving one distinct frequency.
  const struct {
    const char* name;
    std::string text;
    bool isTarget;
    CurveFileError error;
    int point;
  } cases[] = {
      {"empty", "", false, CurveFileError::TooFewPoints, -1},
      {"one point", "1000,3\n", false, CurveFileError::TooFewPoints, -1},
      {"heading only", "Hz,dB\n20,1\n", false, CurveFileError::TooFewPoints, -1},
      {"too many", many, false, CurveFileError::TooManyPoints, -1},
      {"zero frequency", "100,1\n0,2\n300,1\n", false, CurveFileError::BadFrequency, 1},
      {"negative frequency", "-5,1\n100,2\n", false, CurveFileError::BadFrequency, 0},
      {"nan frequency", "100,1\nnan,2\n", true, CurveFileError::BadFrequency, 1},
      {"infinite level", "100,inf\n200,2\n", false, CurveFileError::BadLevel, 0},
      {"overflowing level", "100,1\n200,1e400\n", false, CurveFileError::BadLevel, 1},
      {"nan level", "100,1\n200,NaN\n", true, CurveFileError::BadLevel, 1},
      {"absurd level", "100,1\n200,5000\n", false, CurveFileError::BadLevel, 1},
      {"duplicate", "100,1\n200,2\n200,3\n400,1\n", false, CurveFileError::DuplicateFrequency, 2},
      {"duplicate in log", "1000,1\n1000.0000000000001,2\n", false, CurveFileError::DuplicateFrequency, 1},
      {"target below 20 Hz only", "5,1\n10,2\n", true, CurveFileError::TooFewDistinctFrequencies, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CurveReadResult r = ParseCurveText(c.text, c.isTarget);
    EXPECT_EQ(r.error, c.error) << CurveFileErrorText(r);
    if (c.point >= 0) {
      EXPECT_EQ(r.errorPoint, c.point);
    }
    // Every refusal comes with a non-empty message.
    EXPECT_FALSE(CurveFileErrorText(r).empty());
  }
  // Exactly as many points as the arrays hold is fine.
  std::string full;
  // Exactly kMaxFilePoints points parse without error, so the limit is inclusive.
  for (int k = 0; k < kMaxFilePoints; ++k) full += std::to_string(20 + k) + ",0\n";
  EXPECT_EQ(ParseCurveText(full, false).error, CurveFileError::None);
}

// Only a target is raised: 10 and 15 Hz become 20 Hz. The result still parses, because 40 Hz gives
// a second distinct frequency. A source keeps the frequencies as read.
TEST(CurveReader, TargetFrequenciesBelow20HzAreRaised) {
  const CurveReadResult t = ParseCurveText("10,1\n15,2\n20,3\n40,4\n", true);
  ASSERT_EQ(t.error, CurveFileError::None);
  EXPECT_EQ(t.data.frequency, (std::vector<double>{20, 20, 20, 40}));
  const CurveReadResult s = ParseCurveText("10,1\n15,2\n20,3\n40,4\n", false);
  EXPECT_EQ(s.data.frequency, (std::vector<double>{10, 15, 20, 40}));
}

// The reference is the level of the last point, in file order, whose frequency is below 1001 Hz,
// and it is subtracted from every level. If no point qualifies, the levels stay unchanged. In case
// two, 1000.5 Hz qualifies and comes after 999 Hz, so the reference is 3.
TEST(CurveNormalisation, ReferenceIsTheLastPointBelow1001Hz) {
  const struct {
    const char* text;
    double reference;
  } cases[] = {
      {"20,5\n1000,3\n20000,1\n", 3},
      {"20,5\n999,4\n1000.5,3\n1001,7\n", 3},  // 1000.5 counts, 1001 does not
      {"1500,5\n2000,4\n", 0},                 // no point below 1001 Hz
      {"20,5\n30,6\n", 6},                     // the last one in file order
  };
  for (const auto& c : cases) {
    CurveReadResult r = ParseCurveText(c.text, false);
    const std::vector<double> before = r.data.level;
    NormaliseCurve(r.data);
    // Exact equality holds because each expected value is the same single subtraction.
    for (std::size_t k = 0; k < before.size(); ++k) EXPECT_EQ(r.data.level[k], before[k] - c.reference) << c.text;
  }
}

// The points normalise to -3, 0 and 3 dB. By these expectations, grid index 0 is 20 Hz, 330 is
// 1000 Hz, 200 is 303 Hz and 659 is 22000 Hz.
TEST(CurveResampling, InterpolatesInLogFrequencyAndExtendsWithLines) {
  const FrequencyGrid g = BuiltGrid();
  const std::vector<double> y = Resampled("20,0\n1000,3\n20000,6\n", false);
  // Normalised by -3 dB; inside: straight lines in log frequency.
  EXPECT_DOUBLE_EQ(y[0], -3);
  EXPECT_DOUBLE_EQ(y[330], 0);  // 1000 Hz
  // 303 Hz lies between the 20 Hz and 1000 Hz points, so its level is -3 plus 3 times its fraction
  // of that span in log10 f.
  const double at303 = -3 + 3 * (std::log10(303.0) - std::log10(20.0)) / (std::log10(1000.0) - std::log10(20.0));
  EXPECT_NEAR(y[200], at303, 1e-12);
  // Above the last point: the line through the last two points goes on.
  const double at22k = 0 + 3 * (std::log10(22000.0) - 3) / (std::log10(20000.0) - 3);
  EXPECT_NEAR(y[659], at22k, 1e-12);
  EXPECT_GT(y[659], 3);
  EXPECT_EQ(g[659], 22000);
}

TEST(CurveResampling, LowEndExtensions) {
  // Three points below 100 Hz: the line from their mean (log f, level)
  // through the first point.
  {
    const std::vector<double> y = Resampled("50,4\n60,2\n80,0\n1000,0\n", false);
    // Lm and Vm are the means of log10 f and of level over 50, 60 and 80 Hz. The extension passes
    // through (Lm, Vm) and through the first point, (log10 50, 4).
    const double Lm = (std::log10(50.0) + std::log10(60.0) + std::log10(80.0)) / 3;
    const double Vm = (4.0 + 2.0 + 0.0) / 3;
    for (int j : {0, 10, 30}) {  // 20, 30, 50 Hz
      const double f = 20 + j;
      EXPECT_NEAR(y[j], Vm + (std::log10(f) - Lm) * (4 - Vm) / (std::log10(50.0) - Lm), 1e-12) << f;
    }
    // Index 30 is 50 Hz, the first point itself, so the line gives exactly 4 there.
    EXPECT_DOUBLE_EQ(y[30], 4);
  }
  // No point below 100 Hz: the line through the first two points.
  {
    const std::vector<double> y = Resampled("150,2\n300,0\n1000,0\n", false);
    // The slope comes from 150 and 300 Hz, and the line is evaluated at 20 Hz from the 300 Hz
    // point at 0 dB.
    const double slope = (2.0 - 0.0) / (std::log10(150.0) - std::log10(300.0));
    EXPECT_NEAR(y[0], 0 + (std::log10(20.0) - std::log10(300.0)) * slope, 1e-12);
  }
  // Exactly one point below 100 Hz would divide by zero: the first two
  // points give the line instead.
  {
    const std::vector<double> y = Resampled("50,4\n150,2\n1000,0\n", false);
    ExpectAllFinite(y);
    // The slope comes from the 50 and 150 Hz points, and the line runs through 150 Hz at 2 dB
    // after normalising by 0.
    const double slope = (4.0 - 2.0) / (std::log10(50.0) - std::log10(150.0));
    EXPECT_NEAR(y[0], 2 + (std::log10(20.0) - std::log10(150.0)) * slope, 1e-12);
  }
  // A source starting at 10 Hz is interpolated from 10 Hz.
  {
    const std::vector<double> y = Resampled("10,0\n40,6\n1000,0\n", false);
    // 20 Hz lies inside the data, so this is plain interpolation. 20 Hz is the log midpoint of 10
    // and 40 Hz, so the value is 3.
    EXPECT_NEAR(y[0], 6 * (std::log10(20.0) - 1) / (std::log10(40.0) - 1), 1e-12);
  }
}

TEST(CurveResampling, TargetPointsRaisedTo20HzGiveFiniteCurves) {
  // Several points at 20 Hz after raising: the last of them holds at 20 Hz.
  const std::vector<double> y = Resampled("5,9\n10,8\n15,7\n20,1\n40,2\n1000,0\n", true);
  ExpectAllFinite(y);
  EXPECT_DOUBLE_EQ(y[0], 1);
  // Index 10 is 30 Hz, which is interpolated between (20 Hz, 1) and (40 Hz, 2).
  EXPECT_NEAR(y[10], 1 + (std::log10(30.0) - std::log10(20.0)) / (std::log10(40.0) - std::log10(20.0)), 1e-12);
}

// ---------------------------------------------------------------------------

TEST_F(CurveFiles, TargetLoadFillsCurveAndResidual) {
  // A manual section is on: the target load subtracts it at once.
  model_.manual.rows[2].gainText = "4";
  // Applies the manual rows so that a manual response exists before the load.
  model_.ApplyManualEq();
  model_.bank[3].filterGain = 2;  // a fitted section that the load clears
  model_.bank[3].filterResponse[100] = 2;
  // Cleared so that the check below shows the load itself sets redrawPending.
  model_.redrawPending = false;

  ASSERT_TRUE(model_.LoadTargetCurve(Write("t.dat", "20,0\n1000,3\n20000,6\n")));
  EXPECT_TRUE(model_.targetLoaded);
  EXPECT_TRUE(model_.redrawPending);
  // lastFilePointCount is the number of pairs read from this file.
  EXPECT_EQ(model_.lastFilePointCount, 3);
  EXPECT_DOUBLE_EQ(model_.targetCurve[330], 0);
  EXPECT_EQ(model_.bank[3].filterGain, 0.0);
  EXPECT_EQ(model_.bank[3].filterResponse[100], 0.0);
  // The residual equals the target minus every section's response, and plottedResidual holds the
  // same values.
  for (int i : {0, 300, 330, 659}) {
    double expect = model_.targetCurve[i];
    for (int n = 0; n < kSectionCount; ++n) expect -= model_.bank[n].filterResponse[i];
    EXPECT_DOUBLE_EQ(model_.residualCurve[i], expect) << i;
    EXPECT_EQ(model_.plottedResidual[i], model_.residualCurve[i]);
  }
  EXPECT_NE(model_.residualCurve[305], model_.targetCurve[305]);  // 800 Hz: row 3 is at 800 Hz
}

TEST_F(CurveFiles, SourceLoadLeavesTheManualSectionsOutOfTheResidual) {
  model_.manual.rows[2].gainText = "4";
  model_.ApplyManualEq();
  // Loading the target first means the source load has a target to compute the residual against.
  ASSERT_TRUE(model_.LoadTargetCurve(Write("t.dat", "20,0\n1000,3\n20000,6\n")));
  ASSERT_TRUE(model_.LoadSourceCurve(Write("s.dat", "20,1\n1000,1\n20000,-2\n")));
  EXPECT_EQ(model_.sourcePointCount, 3);
  // After a source load, the residual is target minus source, with the manual section not
  // subtracted.
  for (int i : {0, 305, 659}) EXPECT_EQ(model_.residualCurve[i], model_.targetCurve[i] - model_.sourceCurve[i]);
  model_.ApplyManualEq();
  // Applying the manual EQ again subtracts row 3's 800 Hz boost, so index 305 no longer equals
  // target minus source.
  EXPECT_NE(model_.residualCurve[305], model_.targetCurve[305] - model_.sourceCurve[305]);
}

// Each failed load returns false and writes statusText with the file's display name and a reason.
// The good target and residual from the first load stay as they were.
TEST_F(CurveFiles, FailedLoadsSayWhyAndChangeNothing) {
  ASSERT_TRUE(model_.LoadTargetCurve(Write("good.dat", "20,0\n1000,3\n20000,6\n")));
  const std::vector<double> target = model_.targetCurve, residual = model_.residualCurve;

  // The message for a missing file differs by kind: "Open Failed" for a target, "Load Failed" for
  // a source.
  EXPECT_FALSE(model_.LoadTargetCurve((dir_ / "missing.dat").string()));
  EXPECT_EQ(model_.statusText, "Target File:missing Open Failed  !!! \n");
  EXPECT_FALSE(model_.LoadSourceCurve((dir_ / "gone.dat").string()));
  EXPECT_EQ(model_.statusText, "Mic File:gone Load Failed  !!! \n");
  // A folder cannot be read as a file. Its display name depends on the temporary path, so only the
  // ending is checked.
  EXPECT_FALSE(model_.LoadTargetCurve(dir_.string()));  // a folder, not a file
  EXPECT_NE(model_.statusText.find(" Open Failed  !!! \n"), std::string::npos);

  EXPECT_FALSE(model_.LoadTargetCurve(Write("one.dat", "1000,3\n")));
  EXPECT_EQ(model_.statusText, "Target File:one has fewer than two points  !!! \n");
  EXPECT_FALSE(model_.LoadSourceCurve(Write("dup.dat", "100,1\n100,2\n300,1\n")));
  // The duplicate is at zero-based index 1 and the message says "point 2", so the message numbers
  // points from one.
  EXPECT_EQ(model_.statusText, "Mic File:dup point 2: same frequency as the point before  !!! \n");
  EXPECT_FALSE(model_.LoadSourceCurve(Write("zero.dat", "0,1\n100,2\n")));
  EXPECT_NE(model_.statusText.find("frequency"), std::string::npos);

  EXPECT_EQ(model_.targetCurve, target);
  EXPECT_EQ(model_.residualCurve, residual);
  EXPECT_TRUE(model_.targetLoaded);
}

// Checks that loading and naming work on a path longer than 1500 characters.
TEST_F(CurveFiles, PathsOfAnyLength) {
  std::string sub;
  while (sub.size() < 1500) sub += "a_rather_long_folder_name_for_a_measurement/";
  const std::string path = Write(sub + "mic.response.dat", "20,0\n1000,0\n20000,0\n");
  ASSERT_GT(path.size(), 1500u);
  EXPECT_TRUE(model_.LoadTargetCurve(path));
  EXPECT_EQ(model_.targetPath, path);
  // DisplayNameFromPath drops the folders, split on "/" or "\", and only the last extension, so
  // "mic.response.dat" gives "mic.response"; a name without a dot is kept whole.
  EXPECT_EQ(DisplayNameFromPath(path), "mic.response");
  EXPECT_EQ(DisplayNameFromPath("C:\\mics\\SM58.dat"), "SM58");
  EXPECT_EQ(DisplayNameFromPath("noext"), "noext");
}

TEST_F(CurveFiles, SmallFixtures) {
  // EQ_TEST_DATA_DIR is a macro giving the folder of the fixture files.
  const std::string data = EQ_TEST_DATA_DIR;
  // Shifted by -3 dB (the 1 kHz level), interpolated between the points,
  // and above 20 kHz on the line through the last two.
  ASSERT_TRUE(model_.LoadTargetCurve(data + "/five_points_3db_at_1k.dat")) << model_.statusText;
  EXPECT_DOUBLE_EQ(model_.targetCurve[0], -2);
  EXPECT_DOUBLE_EQ(model_.targetCurve[80], -1);
  EXPECT_NEAR(model_.targetCurve[330], 0, 1e-15);
  EXPECT_DOUBLE_EQ(model_.targetCurve[580], 2);
  EXPECT_NEAR(model_.targetCurve[450], 2 * (std::log10(3025.0) - 3), 1e-12);  // grid point 3025 Hz
  EXPECT_LT(model_.targetCurve[659], 1);                                      // falling line beyond 20 kHz
  EXPECT_NEAR(model_.targetCurve[659], 2 + -1 * (std::log10(22000.0) - 4) / (std::log10(20000.0) - 4), 1e-12);

  // A target from 10 Hz: the points below 20 Hz become 20 Hz; the source
  // keeps them.
  ASSERT_TRUE(model_.LoadTargetCurve(data + "/starts_at_10hz.dat"));
  // The target's raised 20 Hz points give -1 dB at index 0.
  EXPECT_DOUBLE_EQ(model_.targetCurve[0], -1);
  ASSERT_TRUE(model_.LoadSourceCurve(data + "/starts_at_10hz.dat"));
  // The source keeps its points below 20 Hz, and index 10, 30 Hz, is interpolated between 20 and
  // 50 Hz.
  EXPECT_NEAR(model_.sourceCurve[0], -1, 1e-12);
  EXPECT_NEAR(model_.sourceCurve[10], -1 + (std::log10(30.0) - std::log10(20.0)) / (std::log10(50.0) - std::log10(20.0)), 1e-12);

  EXPECT_FALSE(model_.LoadSourceCurve(data + "/heading_only.dat"));
  EXPECT_EQ(model_.statusText, "Mic File:heading_only has fewer than two points  !!! \n");
}

TEST_F(CurveFiles, RealisticFixturesLoad) {
  const std::string data = EQ_TEST_DATA_DIR;
  ASSERT_TRUE(model_.LoadTargetCurve(data + "/condenser_target.dat")) << model_.statusText;
  ASSERT_TRUE(model_.LoadSourceCurve(data + "/dynamic_source.dat")) << model_.statusText;
  EXPECT_EQ(model_.lastFilePointCount, 242);
  EXPECT_NEAR(model_.targetCurve[330], 0, 1e-12);  // normalised at 1 kHz
  ExpectAllFinite(model_.targetCurve);
  ExpectAllFinite(model_.sourceCurve);
}

// A Fast fit run to the end leaves autoTuneIndex at 26.
TEST_F(CurveFiles, TargetLoadAfterACompleteFitLetsStartFitAgain) {
  ASSERT_TRUE(model_.LoadTargetCurve(Write("t.dat", "20,-6\n200,2\n1000,0\n5000,4\n20000,-3\n")));
  model_.fitSpeed = FitSpeed::Fast;
  FitEngine engine(model_, 2);
  engine.runToEnd();
  ASSERT_EQ(model_.autoTuneIndex, 26);

  ASSERT_TRUE(model_.LoadTargetCurve(Write("t2.dat", "20,3\n300,-2\n1000,0\n8000,5\n20000,0\n")));
  // The new target load resets autoTuneIndex and progress to 0, so start() fits again from the
  // first section instead of finding the fit already complete.
  EXPECT_EQ(model_.autoTuneIndex, 0);
  EXPECT_EQ(model_.fitDisplay.progress, 0);
  engine.start();
  // Steps with a 50 ms budget until the engine no longer reports Running.
  while (engine.step(std::chrono::milliseconds(50)) == FitStepResult::Running) {
  }
  EXPECT_EQ(model_.autoTuneIndex, 26);
  EXPECT_NE(model_.bank[2].filterGain, 0.0);  // fitted again, not left flat
  EXPECT_TRUE(engine.lastRunDone());
}
