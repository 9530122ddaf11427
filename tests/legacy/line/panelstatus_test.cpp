/*
 * Checks the panel's derived display values: a battery class averaged over 21 readings, the tops
 * of the RF and AF bars for a given bar height, and the status summary that compares the stronger
 * RF level with the squelch. BatteryMeanState carries the running count from one call to the next,
 * so readings go in one at a time and only the 21st call reports a class.
 */
#include "legacy/line/panelstatus.h"

#include <gtest/gtest.h>

using namespace kvt;

TEST(BatteryMean, TwentyOneReadingsAboveSquelchMakeOneDisplay)
{
    const struct {
        int reading;
        const char *text;
        Lamp lamp;
    } cases[] = {
        {20, "100%", Lamp::Green}, {16, "100%", Lamp::Green}, {15, "OFF", Lamp::None}, {21, "80%", Lamp::Yellow},
        {26, "40%", Lamp::Orange}, {31, "10%", Lamp::Red},    {34, "10%", Lamp::Red},  {35, "OFF", Lamp::None},
        {0, "OFF", Lamp::None},
    };
    // Each case starts with fresh state. Readings 16..20 show "100%" green, 21 shows "80%" yellow,
    // 26 shows "40%" orange and 31..34 show "10%" red. 15 and below, or 35 and above, show "OFF"
    // with no lamp.
    for (const auto &c : cases) {
        BatteryMeanState s;
        BatteryClass shown;
        for (int n = 1; n <= 20; ++n)
            ASSERT_FALSE(AddBatteryReading(s, c.reading, shown)) << "reading " << n;
        ASSERT_TRUE(AddBatteryReading(s, c.reading, shown));
        EXPECT_EQ(shown.text, c.text) << c.reading;
        EXPECT_EQ(shown.lamp, c.lamp) << c.reading;
        EXPECT_EQ(s.count, 0) << "a new mean starts";
        for (int n = 1; n <= 20; ++n)
            EXPECT_FALSE(AddBatteryReading(s, c.reading, shown));
    }
}

TEST(BatteryMean, ANewMeanOwesNothingToTheLast)
{
    // Once the count restarts the old mean is weighted by zero.
    BatteryMeanState s;
    BatteryClass shown;
    // The first 21 readings of 20 finish one mean. The next 21 readings of 30 then show "40%", the
    // class of 30 alone and not a blend with 20.
    for (int n = 0; n < 21; ++n)
        AddBatteryReading(s, 20, shown);
    for (int n = 0; n < 20; ++n)
        AddBatteryReading(s, 30, shown);
    ASSERT_TRUE(AddBatteryReading(s, 30, shown));
    EXPECT_EQ(shown.text, "40%");
}

TEST(PanelBars, RfAndAfTopsFollowTheScales)
{
    // The RF top is the bar height less the scaled level: level 0 fills the bar (49), level 99
    // empties it, and level 33 on a height of 99 gives 66.
    EXPECT_EQ(RfBarTop(0, 49), 49);
    EXPECT_EQ(RfBarTop(99, 49), 0);
    EXPECT_EQ(RfBarTop(33, 99), 66);
    const struct {
        int deviation, v;
    } cases[] = {{0, 0}, {85, 0}, {86, 4}, {200, 117}, {214, 128}, {215, 129}, {255, 129}};
    // AfValue is 0 up to deviation 85, starts at 4 for 86, reaches 128 at 214 and stays at 129
    // from 215 upward, so the AF top runs from the full height 49 down to 0.
    for (const auto &c : cases)
        EXPECT_EQ(AfValue(c.deviation), c.v) << c.deviation;
    EXPECT_EQ(AfBarTop(215, 49), 0);
    EXPECT_EQ(AfBarTop(85, 49), 49);
}

TEST(PanelStatus, SquelchDecidesTheRfLamp)
{
    msg::StatusFields f;
    f.rfA = 0x47; // level 33
    f.rfB = 0x10; // level 3
    // Squelch 0 maps to level 3, so the stronger level 33 is above it; squelch 50 maps to level
    // 45, which 33 does not reach.
    EXPECT_TRUE(WorkOutPanelStatus(f, 0).aboveSquelch);
    EXPECT_EQ(WorkOutPanelStatus(f, 0).strongerLevel, 33);
    EXPECT_FALSE(WorkOutPanelStatus(f, 50).aboveSquelch);
    f.rfA = 255;
    EXPECT_FALSE(WorkOutPanelStatus(f, 99).aboveSquelch) << "99 against 99 is not above";
    EXPECT_FALSE(WorkOutPanelStatus(f, 250).aboveSquelch) << "a wide squelch holds to the top";
}
