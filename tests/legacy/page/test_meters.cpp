// The live meters: status decoding, squelch threshold, bars and lamps, the
// deviation bar, the battery class over readings, signal-drop counting and
// the RF recorder's positions.
#include "legacy/page/meters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kvtpage;

TEST(Status, FieldsOfAReply)
{
    // $ 07 dev 5A, RF A 47, RF B FA, battery 14
    const StatusFields s = DecodeStatus("$075A47FA14\r");
    EXPECT_EQ(s.Deviation, 0x5A);
    EXPECT_EQ(s.IndexA, 0x47 + 5); // reading + 5
    EXPECT_EQ(s.IndexB, 255);      // 250 + 5 kept at 255
    EXPECT_EQ(s.BatteryRaw, 0x14);

    const StatusFields top = DecodeStatus("$0700FFF914");
    EXPECT_EQ(top.IndexA, 255);
    EXPECT_EQ(top.IndexB, 254);

    // A short reply that passed the address check: missing fields read 0.
    const StatusFields cut = DecodeStatus("$0712");
    EXPECT_EQ(cut.Deviation, 0x12);
    EXPECT_EQ(cut.IndexA, 5);
    EXPECT_EQ(cut.IndexB, 5);
    EXPECT_EQ(cut.BatteryRaw, 0);
    // A field cut in the middle reads the digit that came.
    EXPECT_EQ(DecodeStatus("$07124").IndexA, 4 + 5);
    // Characters that are no digits read 0 and never overrun.
    EXPECT_EQ(DecodeStatus("$07zz\x01\xFF").IndexA, 5);
}

TEST(Squelch, IndexAndBox)
{
    const struct {
        int squelch, index;
    } indexCases[] = {{0, 16}, {1, 19}, {50, 145}, {99, 255}, {255, 255}, {44, 129}};
    for (const auto &c : indexCases)
        EXPECT_EQ(SquelchIndex(c.squelch), c.index) << c.squelch;

    const struct {
        int level, lo, hi;
    } boxCases[] = {{45, 38, 52}, {4, 0, 14}, {7, 0, 14}, {8, 1, 15}, {92, 85, 99}, {93, 85, 99}, {99, 85, 99}};
    for (const auto &c : boxCases) {
        const SquelchSpan s = SquelchBox(c.level);
        EXPECT_EQ(s.lo, c.lo) << c.level;
        EXPECT_EQ(s.hi, c.hi) << c.level;
    }
}

TEST(Squelch, HalfStepsOfTheIndexGoToEven)
{
    // squelch x 255 / 99 + 16 never lands on a half for 0..99, so check the
    // rule at every setting against a plain half-even rounding of the value.
    for (int sq = 0; sq <= 99; ++sq) {
        const double t = sq * 255.0 / 99.0 + 16.0;
        const int want = std::min(255, static_cast<int>(std::nearbyint(t)));
        EXPECT_EQ(SquelchIndex(sq), want) << sq;
    }
}

TEST(Bars, ColoursAndLamps)
{
    EXPECT_EQ(RfBarColour(33), kRed);
    EXPECT_EQ(RfBarColour(34), kOrange);
    EXPECT_EQ(RfBarColour(66), kOrange);
    EXPECT_EQ(RfBarColour(67), kGreen);

    const struct {
        int a, b, sq;
        MeterColour lampA, lampB;
    } cases[] = {
        {40, 40, 45, Colour(kRed), Colour(kRed)},
        {50, 50, 45, Colour(kBrightGreen), kButtonFace},
        {49, 50, 45, kButtonFace, Colour(kGreen)},
        {45, 45, 45, Colour(kBrightGreen), kButtonFace}, // equal to the squelch: A lights
        {40, 50, 45, kButtonFace, Colour(kGreen)},
        {60, 10, 45, Colour(kBrightGreen), kButtonFace},
    };
    for (const auto &c : cases) {
        const AntennaLamps l = Lamps(c.a, c.b, c.sq);
        EXPECT_EQ(l.A, c.lampA) << c.a << "/" << c.b;
        EXPECT_EQ(l.B, c.lampB) << c.a << "/" << c.b;
    }
}

TEST(Bars, Deviation)
{
    const struct {
        int raw, bar;
        Rgb lamp;
    } cases[] = {
        {0, 0, kBrightGreen},   {85, 0, kBrightGreen},  {86, 4, kBrightGreen},  {183, 103, kBrightGreen},
        {184, 104, kYellow},    {199, 116, kYellow},    {200, 117, kRed},       {214, 128, kRed},
        {215, 128, kRed},       {255, 128, kRed},
    };
    for (const auto &c : cases) {
        const DeviationBar d = DeviationOf(c.raw);
        EXPECT_EQ(d.bar, c.bar) << c.raw;
        EXPECT_EQ(d.lamp, c.lamp) << c.raw;
    }
}

TEST(Battery, ClassAtThe301stReadingAboveSquelch)
{
    const struct {
        int raw;
        const char *text;
        MeterColour colour;
    } cases[] = {
        {20, "100%", Colour(kGreen)}, {16, "100%", Colour(kGreen)}, // b = Int(16) + 1 = 17
        {21, "80%", Colour(kYellow)}, {26, "40%", Colour(kOrange)}, {31, "10%", Colour(kRed)},
        {34, "10%", Colour(kRed)},    {15, "OFF", kButtonFace},     {35, "OFF", kButtonFace},
    };
    for (const auto &c : cases) {
        BatteryMeter m;
        for (int i = 1; i <= 300; ++i)
            ASSERT_FALSE(m.Reading(60, 45, c.raw).show) << c.raw << " reading " << i;
        const BatteryMeter::Shown s = m.Reading(60, 45, c.raw);
        ASSERT_TRUE(s.show) << c.raw;
        EXPECT_EQ(s.cls.text, c.text) << c.raw;
        EXPECT_EQ(s.cls.colour, c.colour) << c.raw;
        EXPECT_EQ(m.BatterySampleCount, 0);
    }
}

TEST(Battery, BelowSquelchShowsOffAndKeepsTheMean)
{
    BatteryMeter m;
    for (int i = 0; i < 200; ++i)
        m.Reading(60, 45, 20);
    // Readings at or below the squelch: "OFF", not counted, mean kept.
    for (int i = 0; i < 500; ++i) {
        const BatteryMeter::Shown s = m.Reading(45, 45, 40);
        ASSERT_TRUE(s.show);
        EXPECT_EQ(s.cls.text, "OFF");
    }
    EXPECT_EQ(m.BatterySampleCount, 200);
    EXPECT_FLOAT_EQ(m.BatteryMean, 20.0f);
    for (int i = 0; i < 100; ++i)
        ASSERT_FALSE(m.Reading(60, 45, 20).show);
    EXPECT_EQ(m.Reading(60, 45, 20).cls.text, "100%");
    // The next reading starts a new mean.
    m.Reading(60, 45, 30);
    EXPECT_FLOAT_EQ(m.BatteryMean, 30.0f);
    EXPECT_EQ(m.BatterySampleCount, 1);
}

TEST(Battery, CaptionCopiedFromTheMainScreen)
{
    EXPECT_EQ(BatteryCaptionColour("100%"), Colour(kGreen));
    EXPECT_EQ(BatteryCaptionColour("80%"), Colour(kYellow));
    EXPECT_EQ(BatteryCaptionColour("40%"), Colour(kOrange));
    EXPECT_EQ(BatteryCaptionColour("10%"), Colour(kRed));
    EXPECT_EQ(BatteryCaptionColour("OFF"), kButtonFace);
    EXPECT_EQ(BatteryCaptionColour(""), kButtonFace);
}

TEST(Drops, CountedOncePerFall)
{
    DropCounter d;
    d.Run();
    for (int level : {50, 10, 10, 50, 10})
        d.Reading(level, 50, 30);
    EXPECT_EQ(d.countA, 2);
    EXPECT_EQ(d.countB, 0);
    // Equal to the threshold is not below it.
    d.Reading(30, 30, 30);
    EXPECT_EQ(d.countA, 2);
    EXPECT_FALSE(d.DropBelowA);
}

TEST(Drops, PauseKeepsFlagsClearKeepsFlags)
{
    DropCounter d;
    // Below the threshold when counting starts: counted at the first reading.
    d.Run();
    d.Reading(10, 10, 30);
    EXPECT_EQ(d.countA, 1);
    EXPECT_EQ(d.countB, 1);
    d.Pause();
    d.Reading(50, 50, 30); // not looked at while paused: the flags stay
    d.Run();
    d.Reading(10, 50, 30); // A still flagged below: no new count
    EXPECT_EQ(d.countA, 1);
    EXPECT_FALSE(d.DropBelowB);
    d.Clear();
    EXPECT_EQ(d.countA, 0);
    EXPECT_FALSE(d.DropCounting);
    EXPECT_TRUE(d.DropBelowA);
    d.Reading(10, 10, 30); // counting off after Clear
    EXPECT_EQ(d.countB, 0);
}

TEST(Recorder, FastAdvancesAndScrollsWhenFull)
{
    RecorderTrack t;
    t.RecSpeed = 2.0;
    t.Clear(166);
    const int W = 357;
    std::vector<int> xs;
    RecorderTrack::Sample s;
    for (int i = 0; i < 179; ++i) {
        s = t.Step(W, 100, 120);
        xs.push_back(s.x1);
    }
    EXPECT_EQ(xs[0], 0);
    EXPECT_EQ(xs[1], 2);
    EXPECT_EQ(xs[178], 356);
    EXPECT_EQ(s.shift, 0);
    EXPECT_EQ(t.RecCurX, 358);
    // At 358 the picture moves 2 left and the newest sample lands at 356.
    s = t.Step(W, 90, 110);
    EXPECT_EQ(s.shift, 2);
    EXPECT_EQ(s.x0, 354);
    EXPECT_EQ(s.x1, 356);
    EXPECT_EQ(s.y0A, 100);
    EXPECT_EQ(s.y1A, 90);
    EXPECT_EQ(s.y1B, 110);
    EXPECT_TRUE(s.shown);
    s = t.Step(W, 90, 110);
    EXPECT_EQ(s.shift, 2);
    EXPECT_EQ(s.x1, 356);
}

TEST(Recorder, FirstSamplesAfterClearAreNotShown)
{
    RecorderTrack fast;
    fast.Clear(166);
    const RecorderTrack::Sample first = fast.Step(357, 100, 100);
    EXPECT_FALSE(first.shown);
    EXPECT_EQ(first.y0A, 166); // from the bottom line
    EXPECT_TRUE(fast.Step(357, 100, 100).shown);

    // "Slow": one pixel every 5 samples, so the first five are dropped.
    RecorderTrack slow;
    slow.RecSpeed = 0.2;
    slow.Clear(166);
    int hidden = 0;
    for (int i = 0; i < 10; ++i)
        hidden += slow.Step(357, 100, 100).shown ? 0 : 1;
    EXPECT_EQ(hidden, 5);
    // A fifth of a pixel summed up: one pixel every five samples, give or
    // take the last bit of the sum.
    for (int i = 10; i < 1000; ++i)
        slow.Step(357, 100, 100);
    EXPECT_GE(slow.RecCurX, 199);
    EXPECT_LE(slow.RecCurX, 200);
}
