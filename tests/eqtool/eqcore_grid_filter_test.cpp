/*
 * These tests check the 660-point frequency grid, the cosine/sine table, the biquad design for
 * each section type, and how the model stores section responses and sums them. The grid tests
 * share one grid that is built once. The design cases compare each section's coefficients, and its
 * levels at 20 Hz, 1 kHz and 20 kHz, with tabulated values. The model tests call
 * BuildFrequencyGrid before they compute any section, then check the EQ total and both kinds of
 * reset.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "eqtool/eqcore/eqmodel.h"

using namespace eqcore;

namespace {

const FrequencyGrid& Grid() {
  // The static local runs Build only on the first call, and later tests reuse the same grid;
  // indexing a grid that Build has not filled would read zeros.
  static FrequencyGrid g = [] {
    FrequencyGrid grid;
    grid.Build();
    return grid;
  }();
  return g;
}

// Section level at whole frequency f through the table, as the grid response does.
double LevelAt(const Biquad& q, int f) {
  // The angle of f at a 44100 Hz sample rate: f = 11025 gives pi/2, so cos is 0 and sin is 1, the
  // same values the trig table test expects at that index.
  const double w = 2 * 3.14159265358979323846 * f / 44100;
  return SectionLevelDb(q, std::cos(w), std::sin(w));
}

}  // namespace

TEST(FrequencyGrid, HasSixHundredSixtyIncreasingWholeHertzValues) {
  const FrequencyGrid& g = Grid();
  ASSERT_EQ(g.gridCount, 660);
  for (int i = 0; i < 660; ++i) {
    // Whole hertz means floor leaves the value unchanged.
    EXPECT_EQ(g[i], std::floor(g[i])) << i;
    if (i > 0) {
      EXPECT_LT(g[i - 1], g[i]) << i;
    }
  }
  EXPECT_EQ(g[660], 0.0);  // beyond the grid the array stays zero
}

TEST(FrequencyGrid, SampleValues) {
  const struct {
    int index;
    double hz;
  } cases[] = {{0, 20},     {80, 100},    {81, 101},    {200, 303},   {305, 800},
               {330, 1000}, {331, 1009},  {400, 1906},  {425, 2400},  {524, 6000},
               {580, 10000}, {581, 10102}, {600, 12247}, {620, 15000}, {654, 20946},
               {659, 22000}};
  // Indices 80 and 81 are one hertz apart (100, 101), but 330 and 331 are nine apart (1000, 1009),
  // so the grid's step widens as frequency rises.
  for (const auto& c : cases) EXPECT_EQ(Grid()[c.index], c.hz) << "index " << c.index;
}

TEST(FrequencyGrid, NearestGridIndex) {
  const struct {
    double hz;
    int index;
  } cases[] = {
      {60, 40},     {200, 155},   {800, 305},    {2400, 425}, {6000, 524},
      {15000, 620}, {21000, 654}, {20000, 649},  {0, 0},      {-50, 0},
      {1e9, 659},   {20.5, 0},    // halfway between 20 and 21: the lower index
      {1004.5, 330},              // halfway between 1000 and 1009
      {1004.6, 331}, {1004, 330}, {22000, 659}};
  // Inputs outside the grid clamp to index 0 or 659, and a tie goes to the lower index. 20000 Hz
  // lands on 649, whose value the next line pins at 19942.
  for (const auto& c : cases) EXPECT_EQ(Grid().NearestGridIndex(c.hz), c.index) << c.hz << " Hz";
  EXPECT_EQ(Grid()[649], 19942);
}

TEST(TrigTable, HoldsCosAndSinOfWholeFrequencies) {
  TrigTable t;
  t.Fill();
  // One entry per whole hertz from 0 to 22049, which is just under half the sample rate.
  ASSERT_EQ(t.cosTable.size(), 22050u);
  EXPECT_EQ(t.cosTable[0], 1.0);
  EXPECT_EQ(t.sinTable[0], 0.0);
  EXPECT_NEAR(t.cosTable[11025], 0.0, 1e-15);  // quarter of the sample rate
  EXPECT_NEAR(t.sinTable[11025], 1.0, 1e-15);
  // 22049 Hz is one hertz short of half the rate, so the cosine only comes within 1e-6 of -1.
  EXPECT_NEAR(t.cosTable[22049], -1.0, 1e-6);
}

// Expected values evaluated independently from the design table.
struct DesignCase {
  double fc, bw, gain;
  // A bandwidth of 0 designs a low shelf and 22050 a high shelf; any other value gives a peak.
  double b[3];
  // Only denominator[1] and [2] are listed, because the test requires denominator[0] to be exactly
  // 1.
  double a[2];
  double level20, level1000, level20000;  // dB
};

const DesignCase kDesignCases[] = {
    // low shelf boost / cut (the cut reaches -4.87 dB, not -6, at the low end)
    {100, 0, 6, {1.00416454803793, -1.97975153572445, 0.975987966958322}, {-1.97985154251436, 0.980052508206336}, 5.99480226545962, 0.00128569092330491, 1.56066757186844e-11},
    {100, 0, -6, {0.995852723494308, -1.97164055072733, 0.975987959464707}, {-1.97154095869323, 0.971890478976066}, -4.86748067678285, -0.0228671230506623, 0.000107240421437683},
    {5000, 0, -3, {0.914167768755946, -0.946320155087442, 0.336240677307093}, {-0.883596236633641, 0.28177040528994}, -2.34148653492723, -2.38592258093233, 0.118081376924534},
    // high shelf boost / cut (the cut has its own numerator and denominator divisors)
    {10000, 22050, 6, {1.50521250831746, -0.8420495621854, 0.342357029180967}, {-0.171241390384292, 0.176761365697321}, 9.58772940340649e-11, 0.000603245014017232, 5.99915324484688},
    {10000, 22050, -6, {0.664358018867255, -0.113765590863782, 0.117432830726943}, {-0.559422378921531, 0.227447637651946}, -9.58792226900563e-11, -0.000603245014017251, -5.99915324484688},
    {3000, 22050, -9, {0.40051036941806, -0.563720485249347, 0.218938790656812}, {-1.63944822917324, 0.69517690399876}, -5.6008249371322e-08, -0.335092150607789, -8.99999605829341},
    // peaking boost / cut
    {1000, 500, 6, {1.03411921474403, -1.91186640404284, 0.897317524634388}, {-1.91186640404284, 0.931436739378415}, 0.00129099549154988, 5.99999999999995, 0.000356608978496193},
    {1000, 500, -6, {0.967006497647883, -1.84878723534412, 0.900705379126885}, {-1.84878723534412, 0.867711876774767}, -0.00129099549155803, -6.00000000000001, -0.000356608978496547},
    {250, 1000, 12.5, {1.21388777023274, -1.86584088758193, 0.653137349435535}, {-1.86584088758193, 0.867025119668279}, 4.11093225668153, 9.96388087896533, 0.0079957170454532},
    // gain 0: pass-through whatever the other values
    {440, 7, 0, {1, 0, 0}, {0, 0}, 0, 0, 0},
};

TEST(DesignEqFilter, CoefficientsAndLevelsOfEveryType) {
  for (const auto& c : kDesignCases) {
    SCOPED_TRACE(::testing::Message() << "fc " << c.fc << " bw " << c.bw << " gain " << c.gain);
    // Coefficients must match to 1e-12; the levels, which come from cos/sin and a log, to 1e-7.
    const Biquad q = DesignEqFilter(c.fc, c.bw, c.gain);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(q.numerator[k], c.b[k], 1e-12) << "b" << k;
    EXPECT_EQ(q.denominator[0], 1.0);
    EXPECT_NEAR(q.denominator[1], c.a[0], 1e-12);
    EXPECT_NEAR(q.denominator[2], c.a[1], 1e-12);
    EXPECT_NEAR(LevelAt(q, 20), c.level20, 1e-7);
    EXPECT_NEAR(LevelAt(q, 1000), c.level1000, 1e-7);
    EXPECT_NEAR(LevelAt(q, 20000), c.level20000, 1e-7);
  }
}

TEST(DesignEqFilter, GainZeroIsExactlyFlat) {
  for (double bw : {0.0, 22050.0, 300.0}) {
    const Biquad q = DesignEqFilter(1234, bw, 0);
    EXPECT_EQ(q.numerator, (std::array<double, 3>{1, 0, 0}));
    EXPECT_EQ(q.denominator, (std::array<double, 3>{1, 0, 0}));
    for (int f : {20, 1000, 22000}) EXPECT_EQ(LevelAt(q, f), 0.0);
  }
}

TEST(DesignEqFilter, LowShelfCutReachesTheLevelOfItsOwnA2) {
  // At 0 Hz the cut gives 20*log10(4/(3V+1)) rather than the nominal gain.
  for (double g : {-3.0, -6.0, -12.0}) {
    // For a cut V is above 1; at g = -6, V is about 1.995, giving 4/6.985, about -4.84 dB at 0 Hz
    // instead of -6.
    const double V = std::pow(10.0, 0.05 * -g);
    const Biquad q = DesignEqFilter(100, 0, g);
    // cos 1 and sin 0 evaluate the section at 0 Hz.
    EXPECT_NEAR(SectionLevelDb(q, 1.0, 0.0), 20 * std::log10(4 / (3 * V + 1)), 1e-9) << g;
  }
}

TEST(ComputeFilterResponse, StoresCoefficientsGridResponseAndDisplayCurve) {
  EqModel m;
  m.BuildFrequencyGrid();
  // Only the coefficients, the grid response and the display curve are stored; filterFc and
  // filterGain keep their defaults of 20 and 0.
  m.ComputeFilterResponse(5, 1000, 500, 6);
  const EqSection& s = m.bank[5];
  EXPECT_EQ(s.filterFc, 20.0);  // the parameters are the caller's business
  EXPECT_EQ(s.filterGain, 0.0);
  EXPECT_NEAR(s.filterNumerator[0], 1.03411921474403, 1e-12);
  // Grid index 330 is 1000 Hz, where the peak reaches its full gain.
  EXPECT_NEAR(s.filterResponse[330], 6.0, 1e-9);  // grid point 1000 Hz
  EXPECT_NEAR(s.filterResponse[0], 0.0013, 1e-4);
  EXPECT_EQ(s.filterResponse[660], 0.0);

  EXPECT_DOUBLE_EQ(s.displayCurve[0].frequency, 20.0);
  // The display curve runs from 20 Hz at point 0 to 22050 Hz at point 300, with the centre
  // frequency at the middle point 150.
  EXPECT_NEAR(s.displayCurve[150].frequency, 1000.0, 1e-9);
  EXPECT_NEAR(s.displayCurve[150].level, 6.0, 1e-9);
  EXPECT_NEAR(s.displayCurve[300].frequency, 22050.0, 1e-8);
  for (int k = 1; k < kDisplayPoints; ++k) EXPECT_LT(s.displayCurve[k - 1].frequency, s.displayCurve[k].frequency);

  // A section at or below 21 Hz splits its display curve at 22 Hz.
  m.ComputeFilterResponse(6, 20, 0, 3);
  EXPECT_NEAR(m.bank[6].displayCurve[150].frequency, 22.0, 1e-12);
}

TEST(SharedSums, ResetsAndEqTotal) {
  EqModel m;
  m.BuildFrequencyGrid();
  m.ComputeFilterResponse(0, 100, 0, 6);
  m.ComputeFilterResponse(27, 1000, 500, -6);
  // ComputeFilterResponse leaves filterGain unset, so it is set here to check that
  // ResetAutoFilters keeps the parameters of section 27 while it clears section 0.
  m.bank[27].filterGain = -6;
  m.RecomputeEqTotal();
  EXPECT_DOUBLE_EQ(m.eqTotal[330], m.bank[0].filterResponse[330] + m.bank[27].filterResponse[330]);

  m.ResetAutoFilters();
  EXPECT_EQ(m.bank[0].filterResponse[0], 0.0);
  EXPECT_NE(m.bank[27].filterResponse[330], 0.0);  // manual sections untouched
  EXPECT_EQ(m.bank[27].filterGain, -6.0);

  // Clears every section's response, restores filterFc to 20 and zeroes the EQ total.
  m.ResetAllFilters();
  EXPECT_EQ(m.bank[27].filterResponse[330], 0.0);
  EXPECT_EQ(m.bank[27].filterFc, 20.0);
  EXPECT_EQ(m.eqTotal[330], 0.0);
}
