// What the detail pages show of a status poll, for tables of replies.
#include "netcontrol/pages/pagelevels.h"

#include <gtest/gtest.h>

using namespace pagelevels;

namespace {

// With low 6 and high 40 a raw reading is its own dBuV.
const RfPoint kUnit {6, 40};

TEST(StatusReply, OnlyTheAddressedTwelveCharacterReply)
{
    EXPECT_EQ(ParseStatusReply("$078A1E2F14\r", "07"), (Levels {0x8A, 0x1E, 0x2F, 0x14}));
    EXPECT_EQ(ParseStatusReply("$088A1E2F14\r", "07"), std::nullopt);  // other address
    EXPECT_EQ(ParseStatusReply("$078A1E2F1\r", "07"), std::nullopt);   // short
    EXPECT_EQ(ParseStatusReply("$078A1E2F145\r", "07"), std::nullopt); // long
    EXPECT_EQ(ParseStatusReply("$078A1EZF14\r", "07"), std::nullopt);  // not hex
    EXPECT_EQ(ParseStatusReply("", "07"), std::nullopt);
}

struct K26Case {
    const char *what;
    Levels levels; // deviation, RF A, RF B, battery
    int barA, barB;
    Colour colourA, colourB, lampA, lampB;
    int deviation;
    Colour peak;
    const char *battery;
    Colour batteryColour;
};

// One view carried from row to row, as the page carries it from poll to
// poll: Unchanged columns check that a colour kept its previous value.
// Squelch threshold 10 dBuV.
TEST(K26Levels, TableOfReplies)
{
    const K26Case cases[] = {
        {"A strong, B weaker above squelch", {80, 30, 20, 20}, 129, 86, Colour::Orange, Colour::Lime,
         Colour::Lime, Colour::White, 0, Colour::Lime, "100%", Colour::Lime},
        {"A at squelch, B strongest", {91, 10, 50, 22}, 43, 216, Colour::Red, Colour::Lime, Colour::Red,
         Colour::Lime, 60, Colour::Lime, "80%", Colour::Lime},
        {"equal above squelch: lamps as they were", {170, 70, 70, 31}, 259, 259, Colour::Lime, Colour::Lime,
         Colour::Red, Colour::Lime, 255, Colour::Lime, "40%", Colour::Yellow},
        {"at 20 and 40 dBuV the bar colours stay", {171, 20, 40, 32}, 86, 173, Colour::Lime, Colour::Lime,
         Colour::White, Colour::Lime, 259, Colour::Red, "10%", Colour::Red},
        {"nothing on A", {255, 0, 40, 35}, 0, 173, Colour::Red, Colour::Lime, Colour::Red, Colour::Lime, 259,
         Colour::Red, "10%", Colour::Red},
        {"both at or below squelch", {90, 2, 7, 36}, 8, 30, Colour::Red, Colour::Red, Colour::Red, Colour::Red, 0,
         Colour::Lime, "OFF", Colour::Aqua},
        {"battery below the table", {0, 60, 11, 16}, 259, 47, Colour::Lime, Colour::Red, Colour::Lime,
         Colour::White, 0, Colour::Lime, "OFF", Colour::Aqua},
        {"battery at the table's start", {0, 60, 11, 17}, 259, 47, Colour::Lime, Colour::Red, Colour::Lime,
         Colour::White, 0, Colour::Lime, "100%", Colour::Lime},
    };
    K26View view;
    EXPECT_FALSE(view.barsVisible);
    for (const K26Case &c : cases) {
        SCOPED_TRACE(c.what);
        UpdateK26View(view, c.levels, kUnit, kUnit, "0A");
        EXPECT_TRUE(view.barsVisible);
        EXPECT_EQ(view.barA, c.barA);
        EXPECT_EQ(view.barB, c.barB);
        EXPECT_EQ(view.barColourA, c.colourA);
        EXPECT_EQ(view.barColourB, c.colourB);
        EXPECT_EQ(view.lampA, c.lampA);
        EXPECT_EQ(view.lampB, c.lampB);
        EXPECT_EQ(view.deviationBar, c.deviation);
        EXPECT_EQ(view.peakLamp, c.peak);
        EXPECT_EQ(view.batteryText, c.battery);
        EXPECT_EQ(view.batteryColour, c.batteryColour);
    }
}

TEST(K26Levels, CalibrationLowReadsSixDbuv)
{
    // Calibration 1/40: the raw low is 6 dBuV, 25.98 px, about 2 uV: red.
    K26View view;
    const RfPoint cal {1, 40};
    UpdateK26View(view, {0, 1, 1, 20}, cal, cal, "01");
    EXPECT_EQ(view.barA, 25);
    EXPECT_EQ(view.barColourA, Colour::Red);
}

TEST(K26Levels, LowerCalibratedAntennaIsLifted)
{
    // A's low is 10 below B's: A's reading is lifted by 10 first.
    const RfPoint a {10, 90}, b {20, 100};
    const AntennaDbuv d = AlignedDbuv(50, 50, a, b);
    EXPECT_EQ(d.a, 27); // 0.425 x (60 - 10) + 6 = 27.25
    EXPECT_EQ(d.b, 18); // 0.425 x (50 - 20) + 6 = 18.75
    const AntennaDbuv e = AlignedDbuv(50, 50, b, a);
    EXPECT_EQ(e.a, 18);
    EXPECT_EQ(e.b, 27);
    // A threshold that is no hex number counts as raw 1.
    EXPECT_EQ(K26SquelchDbuv("zz", kUnit), 1);
    EXPECT_EQ(K26SquelchDbuv("", kUnit), 1);
}

TEST(K26Levels, SignalDropsAreFallsBelowTheSquelch)
{
    DropCounter drops;
    const int S = 10;
    for (const int a : {30, 5, 30, 5})
        drops.Update({a, 40}, S);
    EXPECT_EQ(drops.countA, 0); // counting off
    drops.countingOn = true;
    for (const int a : {30, 5, 30, 5, 5, 10, 9})
        drops.Update({a, 40}, S);
    EXPECT_EQ(drops.countA, 3);
    EXPECT_EQ(drops.countB, 0);
    drops.countingOn = false;
    drops.Update({30, 40}, S);
    drops.Update({5, 5}, S);
    EXPECT_EQ(drops.countA, 3); // counts survive switching off
    drops.Clear();
    EXPECT_EQ(drops.countA, 0);
    EXPECT_FALSE(drops.armedA);
    // A count never wraps round.
    drops.countingOn = true;
    drops.countB = std::numeric_limits<int>::max();
    drops.Update({40, 40}, S);
    drops.Update({40, 0}, S);
    EXPECT_EQ(drops.countB, std::numeric_limits<int>::max());
}

// M4b: (RF raw, audio, battery) -> (RF, AF, battery segments).
TEST(M4bLevels, SegmentsTable)
{
    struct Case {
        int rf, rfSegments;
    } rf[] = {{0, 0}, {6, 0}, {7, 1}, {14, 2}, {20, 4}, {40, 9}, {41, 9}, {42, 10}, {57, 13}, {58, 14}, {255, 14}};
    for (const auto &c : rf)
        EXPECT_EQ(RfSegments(c.rf, kUnit), c.rfSegments) << c.rf;

    const int af[][2] = {{0, 0}, {1, 2}, {2, 4}, {3, 6}, {4, 8}, {5, 9}, {6, 10}, {7, 0}, {-1, 0}, {255, 0}};
    for (const auto &c : af)
        EXPECT_EQ(AfSegments(c[0]), c[1]) << c[0];

    const int bat[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 5}, {4, 7}, {5, 9}, {6, 0}, {-1, 0}};
    for (const auto &c : bat)
        EXPECT_EQ(BatterySegments(c[0]), c[1]) << c[0];
}

TEST(M4bLevels, DiversityPieAngles)
{
    EXPECT_EQ(DiversityPie(0), (PieAngles {338, 22}));
    EXPECT_EQ(DiversityPie(9), (PieAngles {68, 112}));
    EXPECT_EQ(DiversityPie(18), (PieAngles {158, 202}));
    EXPECT_EQ(DiversityPie(27), (PieAngles {248, 292}));
    EXPECT_EQ(DiversityPie(45), (PieAngles {305, 55}));
    EXPECT_EQ(DiversityPie(135), (PieAngles {125, 235}));
    for (const int code : {55, 1, 36, 255, -1})
        EXPECT_EQ(DiversityPie(code), std::nullopt) << code;
}

TEST(SquelchIndicator, ThresholdLineBarAndSegments)
{
    const RfPoint a {10, 90}, b {20, 100};
    // K26 takes the antenna with the higher low, M4b antenna A.
    EXPECT_FLOAT_EQ(*SquelchThresholdDbuv(true, "30", a, b), 17.9f);
    EXPECT_FLOAT_EQ(*SquelchThresholdDbuv(false, "30", a, b), 22.15f);
    EXPECT_FLOAT_EQ(*SquelchThresholdDbuv(true, "30", b, a), 17.9f);
    EXPECT_EQ(SquelchThresholdDbuv(true, "", a, b), std::nullopt);
    EXPECT_EQ(ChartRow(17.9f), 111);
    EXPECT_EQ(ChartRow(0.0f), 155);

    EXPECT_EQ(K26SquelchBarWidth(1.5f), 6);
    EXPECT_EQ(K26SquelchBarWidth(0.4f), 0); // trunc(1.72) is below 2
    EXPECT_EQ(K26SquelchBarWidth(48.9f), 210);
    EXPECT_EQ(K26SquelchBarWidth(-3.0f), 0);
    EXPECT_EQ(K26SquelchText(1.5f), "1.5dB");
    EXPECT_EQ(K26SquelchText(17.9f), "17.9dB");

    EXPECT_EQ(M4bSquelchSegments("03"), 6);
    EXPECT_EQ(M4bSquelchSegments("05"), 10);
    EXPECT_EQ(M4bSquelchSegments("01"), 2);
    EXPECT_EQ(M4bSquelchSegments("00"), 0);
    EXPECT_EQ(M4bSquelchSegments("06"), 0);
    EXPECT_EQ(M4bSquelchSegments("0A"), 0);
    EXPECT_EQ(M4bSquelchSegments(""), 0);
}

TEST(TuneAndMeasure, MeasuredRow)
{
    EXPECT_EQ(MeasuredRowK26({0, 30, 50, 0}, kUnit, kUnit), 30);  // B: 125 rows
    EXPECT_EQ(MeasuredRowK26({0, 50, 30, 0}, kUnit, kUnit), 30);
    EXPECT_EQ(MeasuredRowK26({0, 70, 0, 0}, kUnit, kUnit), 5);    // at least 5
    EXPECT_EQ(MeasuredRowK26({0, 0, 0, 0}, kUnit, kUnit), 155);   // no level
    EXPECT_EQ(MeasuredRowM4b({0, 40, 0, 0}, kUnit), 55);
    EXPECT_EQ(MeasuredRowM4b({0, 0, 99, 0}, kUnit), 155);
    // Lows aligned before the larger counts: A lifted by 10.
    EXPECT_EQ(MeasuredRowK26({0, 50, 50, 0}, {10, 90}, {20, 100}), 155 - 68);
}

} // namespace
