#include <gtest/gtest.h>

#include "eqtool/eqcore/eqformat.h"
#include "eqtool/eqcore/eqmodel.h"

using namespace eqcore;

namespace {

EqModel Started() {
  EqModel m;
  m.Reset();
  m.PresetEq();
  return m;
}

ManualRow& Row(EqModel& m, int r) { return m.manual.rows[r - 1]; }

}  // namespace

TEST(ManualRows, PresetEqFromAnyState) {
  EqModel m = Started();
  for (int pass = 0; pass < 2; ++pass) {
    const char* freq[] = {"0.06", "0.2", "0.8", "2.4", "6", "15"};
    for (int r = 1; r <= 6; ++r) {
      EXPECT_EQ(Row(m, r).frequencyText, freq[r - 1]) << r;
      EXPECT_EQ(Row(m, r).qText, "1");
      EXPECT_EQ(Row(m, r).gainText, "0");
      EXPECT_EQ(m.bank[25 + r].filterGain, 0.0);
      EXPECT_EQ(m.bank[25 + r].filterResponse[100], 0.0);
    }
    EXPECT_EQ(m.bank[26].filterFc, 60);
    EXPECT_EQ(m.bank[31].filterFc, 15000);
    EXPECT_EQ(m.manual.selectedRow, 1);
    EXPECT_EQ(m.manual.fcBar, 40);
    EXPECT_EQ(m.manual.bwBar, 100);
    EXPECT_EQ(m.manual.gainBar, 0);
    EXPECT_TRUE(m.manual.barsEnabled);
    EXPECT_TRUE(m.manual.selectorsEnabled);
    EXPECT_FALSE(m.manual.barsBusy);

    // Mess everything up, including a row that is not a number, then preset again.
    Row(m, 1).gainText = "7";
    Row(m, 4).frequencyText = "1-2";
    Row(m, 5).qText = "";
    m.manual.selectedRow = 4;
    m.manual.fcBar = 500;
    m.manual.gainBar = -700;
    m.PresetEq();
  }
}

TEST(ManualRows, ClampingRewritesTheEdits) {
  const struct {
    const char *freq, *q, *gain;
    const char *freqAfter, *qAfter, *gainAfter;
  } cases[] = {
      {"25", "1", "0", "20", "1", "0"},
      {"0.01", "1", "0", "0.02", "1", "0"},
      {"1", "300", "0", "1", "200", "0"},
      {"1", "-1", "0", "1", "0", "0"},
      {"1", "1", "-25", "1", "1", "-20"},
      {"1", "1", "20.5", "1", "1", "20"},
      {"20", "200", "-20", "20", "200", "-20"},  // limits themselves stay as typed
      {"0.020", "0.0", "3.50", "0.020", "0.0", "3.50"},
  };
  for (const auto& c : cases) {
    EqModel m = Started();
    Row(m, 3) = {c.freq, c.q, c.gain};
    m.ClampManualEqEdits();
    EXPECT_EQ(Row(m, 3).frequencyText, c.freqAfter) << c.freq;
    EXPECT_EQ(Row(m, 3).qText, c.qAfter) << c.q;
    EXPECT_EQ(Row(m, 3).gainText, c.gainAfter) << c.gain;
  }
}

TEST(ManualRows, ApplyDesignsSectionsOnTheGrid) {
  EqModel m = Started();
  Row(m, 1) = {"25", "1", "3"};      // clamped to 20 kHz, nearest grid point 19942
  Row(m, 2) = {"1.0046", "2", "3"};  // row 2 truncates to 1004 Hz: grid point 1000
  Row(m, 3) = {"0.8", "0", "6"};     // Q 0: low shelf
  Row(m, 4) = {"6", "200", "-4"};    // Q 200: high shelf
  Row(m, 5) = {"1.0046", "300", "0"};  // gain 0: flat, Q clamped
  Row(m, 6) = {"1.0046", "2", "3"};  // other rows keep the fraction: grid point 1009
  m.ApplyManualEq();
  EXPECT_EQ(Row(m, 1).frequencyText, "20");
  EXPECT_EQ(m.bank[26].filterFc, 19942);
  EXPECT_EQ(m.bank[27].filterFc, 1000);
  EXPECT_DOUBLE_EQ(m.bank[27].filterBw, 500);
  EXPECT_EQ(m.bank[28].filterBw, 0.0);
  EXPECT_EQ(m.bank[29].filterBw, 22050.0);
  EXPECT_EQ(Row(m, 5).qText, "200");
  EXPECT_EQ(m.bank[30].filterResponse[200], 0.0);
  EXPECT_EQ(m.bank[31].filterFc, 1009);

  // Every section's response is its design; the sums follow.
  EXPECT_NEAR(m.bank[27].filterResponse[330], 3, 1e-9);
  EXPECT_NEAR(m.bank[28].filterResponse[0], 6, 0.05);     // low shelf boost at 20 Hz
  EXPECT_NEAR(m.bank[29].filterResponse[649], -4, 0.05);  // high shelf cut near 20 kHz
  for (int i : {0, 330, 659}) {
    double total = 0;
    for (int n = 0; n < kSectionCount; ++n) total += m.bank[n].filterResponse[i];
    EXPECT_EQ(m.eqTotal[i], total);
    EXPECT_EQ(m.residualCurve[i], m.targetCurve[i] - m.eqTotal[i] - m.sourceCurve[i]);
  }
  // Bars follow the selected row (row 1).
  EXPECT_EQ(m.manual.fcBar, 649);
  EXPECT_EQ(m.manual.bwBar, 100);
  EXPECT_EQ(m.manual.gainBar, 300);
}

TEST(ManualRows, SelectingARowMovesTheBarsWhichRewriteTheRow) {
  EqModel m = Started();
  Row(m, 4) = {"1.005", "2.5", "-3.25"};
  const auto applies = m.manualApplyCount;
  m.SelectRow(4);
  EXPECT_EQ(m.manual.selectedRow, 4);
  EXPECT_EQ(m.manual.fcBar, 331);               // 1009 Hz
  EXPECT_EQ(Row(m, 4).frequencyText, "1.009");  // written back by the bar
  EXPECT_EQ(m.manual.bwBar, 250);
  EXPECT_EQ(m.manual.gainBar, -325);
  EXPECT_GT(m.manualApplyCount, applies);
  EXPECT_EQ(m.bank[29].filterFc, 1009);
  EXPECT_EQ(m.bank[29].filterGain, -3.25);

  // Row 1 rounds down to whole hertz before looking for the grid point.
  Row(m, 1) = {"1.0046", "1", "0"};
  m.SelectRow(1);
  EXPECT_EQ(m.manual.fcBar, 330);  // 1004 Hz -> 1000 Hz
}

TEST(ManualRows, BarsWriteTheSelectedRow) {
  EqModel m = Started();
  m.SetGainBar(-2500);  // clamped to the bar's range
  EXPECT_EQ(m.manual.gainBar, -2000);
  EXPECT_EQ(Row(m, 1).gainText, "-20");
  EXPECT_EQ(m.bank[26].filterGain, -20);
  m.SetBwBar(20000);
  EXPECT_EQ(Row(m, 1).qText, "200");
  EXPECT_EQ(m.bank[26].filterBw, 22050);
  m.SetFcBar(330);
  EXPECT_EQ(Row(m, 1).frequencyText, "1");
  EXPECT_EQ(m.bank[26].filterFc, 1000);

  // Moving a bar to where it stands does nothing.
  const auto applies = m.manualApplyCount;
  m.SetFcBar(330);
  EXPECT_EQ(m.manualApplyCount, applies);

  // With no row selected the EQ is still applied, nothing is written.
  m.manual.selectedRow = 0;
  m.SetGainBar(150);
  EXPECT_EQ(m.manualApplyCount, applies + 1);
  EXPECT_EQ(Row(m, 1).gainText, "-20");
}

TEST(ManualRows, EnterAndNonNumbers) {
  EqModel m = Started();
  const auto applies = m.manualApplyCount;
  EXPECT_FALSE(m.RowEditEnter(2, ""));
  EXPECT_EQ(m.manualApplyCount, applies);
  Row(m, 2).gainText = "4";
  EXPECT_TRUE(m.RowEditEnter(2, "4"));
  EXPECT_EQ(m.bank[27].filterGain, 4);

  Row(m, 3).qText = "-";
  EXPECT_THROW(m.ApplyManualEq(), ConversionError);
  EXPECT_FALSE(m.manual.barsBusy);  // the bars still answer after the error
  EXPECT_THROW(m.SelectRow(3), ConversionError);
}

TEST(ManualRows, KeyFilter) {
  for (int key : {int{'0'}, int{'5'}, int{'9'}, int{'-'}, int{'.'}, 8, 13}) EXPECT_EQ(FilterNumericKey(key), key);
  for (int key : {int{'a'}, int{'E'}, int{','}, int{' '}, int{'+'}, 27, 0x20AC}) EXPECT_EQ(FilterNumericKey(key), 0) << key;
}

TEST(ResetCommand, ClearsCurvesSectionsAndFitProgress) {
  EqModel m = Started();
  m.targetCurve[10] = 3;
  m.sourceCurve[10] = 1;
  m.residualCurve[10] = 2;
  m.bank[4].filterGain = 2;
  m.bank[4].filterResponse[10] = 2;
  m.bank[28].filterGain = 5;
  m.autoTuneIndex = 12;
  m.fitDisplay.progress = 46;
  m.targetLoaded = true;
  m.targetPath = "x.dat";
  Row(m, 2).gainText = "6";
  m.Reset();
  EXPECT_EQ(m.autoTuneIndex, 0);
  EXPECT_EQ(m.fitDisplay.progress, 0);
  EXPECT_EQ(m.fitDisplay.fcText, "0");
  EXPECT_FALSE(m.targetLoaded);
  EXPECT_TRUE(m.targetPath.empty());
  EXPECT_EQ(m.targetCurve[10], 0.0);
  EXPECT_EQ(m.sourceCurve[10], 0.0);
  EXPECT_EQ(m.residualCurve[10], 0.0);
  EXPECT_EQ(m.bank[4].filterResponse[10], 0.0);
  EXPECT_EQ(m.bank[28].filterGain, 0.0);
  EXPECT_EQ(m.bank[28].filterFc, 20.0);
  EXPECT_EQ(Row(m, 2).gainText, "6");  // the rows stay until Preset EQ
  EXPECT_TRUE(m.redrawPending);
  EXPECT_EQ(m.grid.gridCount, 660);
}
