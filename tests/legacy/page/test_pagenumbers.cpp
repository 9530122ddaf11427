// The detail page's numbers: frequency codes both ways, the texts it shows,
// the level read-outs, elapsed times and chart positions.
#include "legacy/page/pagenumbers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kvtpage;

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    const struct {
        double x, r;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                 {2.4999, 2}, {2.5001, 3}, {144.79, 145}, {7.0, 7}};
    for (const auto &c : cases)
        EXPECT_EQ(RoundHalfEven(c.x), c.r) << c.x;
}

TEST(Numbers, BoxTextsReadInTheCLocale)
{
    EXPECT_EQ(NumberOf("606.03"), 606.03);
    EXPECT_EQ(NumberOf(" 470 "), 470.0);
    EXPECT_EQ(NumberOf("-5"), -5.0);
    EXPECT_EQ(NumberOf("+.5"), 0.5);
    EXPECT_EQ(NumberOf("1e2"), 100.0);
    EXPECT_EQ(NumberOf("12."), 12.0);
    for (const char *bad : {"", " ", ".", "abc", "60x", "606,025", "1,606.025", "inf", "nan", "1e", "--1", "0x10"})
        EXPECT_EQ(NumberOf(bad), std::nullopt) << bad;
}

TEST(Hex, FieldsAndDigitsAsTheLineReadsThem)
{
    EXPECT_EQ(HexValue("1a"), 26);
    EXPECT_EQ(HexValue("1A"), 26);
    EXPECT_EQ(HexValue("G5"), 5); // a character that is no digit counts 0
    EXPECT_EQ(HexValue(""), 0);
    EXPECT_EQ(HexValue("FFFF"), 65535);
    EXPECT_EQ(HexDigits(16, 1), "0");
    EXPECT_EQ(HexDigits(300, 2), "2C");
    EXPECT_EQ(HexDigits(5, 4), "0005");
    EXPECT_EQ(HexDigits(10, 0), "A");
    EXPECT_EQ(Field("$07ABCD", 4, 2), "AB");
    EXPECT_EQ(Field("$074", 4, 2), "4"); // a short reply gives what it holds
    EXPECT_EQ(Field("$07", 6, 2), "");
}

TEST(FrequencyCodes, BothWays)
{
    // code, MHz: each code gives the frequency and the frequency its code.
    const struct {
        const char *code;
        double mhz;
    } cases[] = {
        {"546B", 606.025}, {"3F2A", 470.000}, {"0000", 65.750}, {"FFFF", 1704.125}, {"5F00", 673.750},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(ComputeFreq(c.code).has_value()) << c.code;
        EXPECT_DOUBLE_EQ(*ComputeFreq(c.code), c.mhz) << c.code;
        EXPECT_EQ(ComputeNA(c.mhz), c.code) << c.mhz;
    }
    EXPECT_DOUBLE_EQ(*ComputeFreq("546b"), 606.025);
    // Fewer than four characters: no frequency (the TV box stays).
    EXPECT_EQ(ComputeFreq("546"), std::nullopt);
    EXPECT_EQ(ComputeFreq(""), std::nullopt);
}

TEST(FrequencyCodes, StepCountRoundedHalfToEven)
{
    // 606.0125 MHz lies half-way between steps 21610 and 21611: the even
    // one wins; 606.0375 between 21611 and 21612 goes up to 21612.
    EXPECT_EQ(ComputeNA(606.0125), HexDigits(21610, 4));
    EXPECT_EQ(ComputeNA(606.0375), HexDigits(21612, 4));
    EXPECT_EQ(ComputeNA(470.0625), HexDigits(16172, 4));
    EXPECT_EQ(ComputeNA(606.030), "546B");
    EXPECT_EQ(ComputeNA(606.040), HexDigits(21612, 4));
    // Sums of steps as the sweep forms them stay on their point.
    EXPECT_EQ(ComputeNA(470.0 + 12 * 0.025), ComputeNA(470.3));
    for (long i = 0; i <= 32767; i += 97)
        ASSERT_EQ(ComputeNA(470.0 + i * 0.025), HexDigits(16170 + i, 4)) << i;
}

TEST(Texts, FrequencyInMHz)
{
    EXPECT_EQ(FormatMHz(606.025), "606.025");
    EXPECT_EQ(FormatMHz(470.0 + 3200 * 0.025), "550.000");
    EXPECT_EQ(FormatMHz(65.75), "065.750");
    EXPECT_EQ(FormatMHz(1704.125), "1704.125");
    EXPECT_EQ(FormatMHz(470.0 + 12 * 0.025), "470.300");
    EXPECT_EQ(FormatMHz(0), "000.000");
}

TEST(Texts, TvChannelOfTheLegacyRegions)
{
    const struct {
        int region;
        double mhz;
        const char *channel;
    } cases[] = {
        {2, 470.000, "21"}, {2, 477.975, "21"}, {2, 862.000, "70"}, {2, 862.025, ""},
        {5, 806.025, "70"}, {5, 890.000, "84"}, {1, 570.000, ""},   {1, 606.000, "25"},
        {0, 525.975, ""},   {0, 526.000, "28"}, {4, 469.975, ""},   {9, 470.000, "14"}, // any other region: Taiwan
    };
    for (const auto &c : cases)
        EXPECT_EQ(TvChannelText(c.region, c.mhz), c.channel) << c.region << " " << c.mhz;
}

TEST(ReadOuts, DbmAndMicroVolt)
{
    // level, dBm text, recorder µV, marker µV
    const struct {
        int level;
        const char *dbm;
        long recorder, marker;
    } cases[] = {
        {0, "-107.0dBm", 1, 1},    {4, "-104.6dBm", 2, 2},     {33, "-87.0dBm", 10, 10},
        {39, "-83.4dBm", 20, 24},  {50, "-76.7dBm", 50, 53},   {65, "-67.6dBm", 90, 94},
        {66, "-67.0dBm", 100, 100}, {99, "-47.0dBm", 1000, 964},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DbmText(c.level), c.dbm) << c.level;
        EXPECT_EQ(RecorderMicroVolt(c.level), c.recorder) << c.level;
        EXPECT_EQ(MarkerMicroVolt(c.level), c.marker) << c.level;
    }
    EXPECT_EQ(MicroVoltText(90), "90uV");
}

TEST(ReadOuts, RecorderMicroVoltMovesInDecadeSteps)
{
    for (int level = 0; level <= 99; ++level) {
        const long uv = RecorderMicroVolt(level);
        const long decade = uv >= 1000 ? 1000 : uv >= 100 ? 100 : uv >= 10 ? 10 : 1;
        EXPECT_EQ(uv % decade, 0) << level;
        if (level > 0) {
            EXPECT_GE(uv, RecorderMicroVolt(level - 1)) << level;
        }
    }
}

TEST(Elapsed, TenthRoundedSecondsCutHoursModulo60)
{
    const struct {
        float s;
        const char *text;
    } cases[] = {
        {0.0f, "00:00:00:0"},       {3725.4f, "01:02:05:4"}, {216000.0f, "00:00:00:0"},
        {59.96f, "00:00:59:0"},     {59.94f, "00:00:59:9"},  {86399.9f, "23:59:59:9"},
        {215999.0f, "59:59:59:0"}, {0.25f, "00:00:00:2"}, // 2.5 tenths: the even tenth
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatElapsed(c.s), c.text) << c.s;
}

TEST(Elapsed, ClockInTenthsAndMidnight)
{
    EXPECT_DOUBLE_EQ(ClockTenths(100.37f), 100.3);
    EXPECT_DOUBLE_EQ(ElapsedSince(100.0, 103.5), 3.5);
    EXPECT_DOUBLE_EQ(ElapsedSince(86399.0, 1.0), 2.0); // midnight passed
}

TEST(Chart, PositionsInFloatingPointCutOnce)
{
    // A chart 160 high above bottom 166: level 50 is 50/99 x 160 = 80.8 up,
    // cut to 80 only at the end (an integer quotient would give 0).
    EXPECT_EQ(ChartY(50, 166, 160), 86);
    EXPECT_EQ(ChartY(0, 166, 160), 166);
    EXPECT_EQ(ChartY(99, 166, 160), 6);
    EXPECT_EQ(ChartY(1, 166, 160), 165);
    // 551 pixels over 3200 steps: point 1000 at 172.1875, cut to 172, not
    // 1000 x 0 (a per-point width cut first) nor rounded to 173.
    EXPECT_EQ(PointX(1000, 551.0 / 3200), 172);
    EXPECT_EQ(PointX(3200, 551.0 / 3200), 551);
    EXPECT_EQ(PointX(7, 551.0 / 3200), 1);
}
