/*
 * Checks the table that maps a raw reading 0..255 to a level 0..99, along with the functions that
 * read it: the main screen and detail page lookups, the squelch threshold, and the conversion of a
 * level to dBm and microvolts. The first two tests pin single entries and the shape of the table,
 * and the later ones reach it only through those functions.
 */
#include "legacy/line/leveltable.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kvt;

TEST(LevelTable, EntriesAtTheSegmentEdgesAndSpotValues)
{
    // The entries at the segment edges show the steps: 71 is 33, 72 is 34, 79 is still 34 and 80
    // is 35.
    const auto &t = BuildLevelTable();
    const struct {
        int index, level;
    } cases[] = {
        {0, 0},    {1, 1},     {9, 2},     {31, 6},    {47, 10},   {63, 23},  {71, 33},  {72, 34},
        {79, 34},  {80, 35},   {127, 41},  {145, 45},  {160, 52},  {171, 63}, {173, 66}, {175, 66},
        {176, 67}, {191, 71},  {224, 80},  {240, 87},  {253, 94},  {254, 94}, {255, 99}, {16, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(t[static_cast<size_t>(c.index)], c.level) << "index " << c.index;
}

TEST(LevelTable, NeverFallsAndLeavesOutTheValuesTheScaleSkips)
{
    const auto &t = BuildLevelTable();
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
    // The table never decreases and skips 26, 31, 62, 65 and 95..98, and the loop below proves
    // that every other level from 0 to 99 appears at least once.
    for (int missing : {26, 31, 62, 65, 95, 96, 97, 98})
        EXPECT_EQ(std::count(t.begin(), t.end(), missing), 0) << missing;
    for (int present = 0; present <= 99; ++present) {
        if (present != 26 && present != 31 && present != 62 && present != 65 && (present < 95 || present > 98)) {
            EXPECT_GT(std::count(t.begin(), t.end(), present), 0) << present;
        }
    }
}

TEST(LevelTable, MainScreenAndDetailPageIndexTheSameReadingDifferently)
{
    const struct {
        int raw, main, detail;
    } cases[] = {
        {0x47, 33, 34}, {0, 0, 1}, {250, 92, 99}, {254, 94, 99}, {255, 99, 99}, {300, 99, 99}, {-4, 0, 1},
    };
    // The same raw reading can give different levels on the two screens, for example 0x47 gives 33
    // on the main screen and 34 on the detail page. Readings outside 0..255 are held to the ends
    // of the table, so 300 gives 99 on both and -4 gives 0 and 1.
    for (const auto &c : cases) {
        EXPECT_EQ(MainScreenLevel(c.raw), c.main) << c.raw;
        EXPECT_EQ(DetailLevel(c.raw), c.detail) << c.raw;
    }
}

TEST(LevelTable, SquelchThresholdIsComputedWideAndHeldToTheTable)
{
    const struct {
        int squelch, index, level;
    } cases[] = {
        {0, 16, 3}, {50, 145, 45}, {99, 255, 99}, {1, 19, 4},
        // A scan can bring 0..255: squelch x 255 passes 32767 from 129 on.
        {129, 255, 99}, {200, 255, 99}, {255, 255, 99},
    };
    // Spot values: squelch 0 maps to index 16, 1 to 19, 50 to 145 and 99 to 255. Any squelch from
    // 129 to 255 stays at index 255, which is level 99.
    for (const auto &c : cases) {
        EXPECT_EQ(SquelchIndex(c.squelch), c.index) << c.squelch;
        EXPECT_EQ(SquelchLevelOf(c.squelch), c.level) << c.squelch;
    }
}

TEST(LevelTable, LevelsStandForAntennaVoltages)
{
    // Every 33 levels adds 20 dB, which is ten times the voltage: level 0 is 1 µV, level 33 is 10
    // µV and -87 dBm, level 66 is 100 µV and -67 dBm, and level 99 is -47 dBm.
    EXPECT_FLOAT_EQ(LevelToDbm(33), -87.0f);
    EXPECT_FLOAT_EQ(LevelToDbm(66), -67.0f);
    EXPECT_FLOAT_EQ(LevelToDbm(99), -47.0f);
    EXPECT_NEAR(LevelToMicrovolts(33), 10.0, 1e-9);
    EXPECT_NEAR(LevelToMicrovolts(66), 100.0, 1e-9);
    EXPECT_NEAR(LevelToMicrovolts(0), 1.0, 1e-12);
}
