// The spectrum trace and the RF monitor's strip chart without a window:
// frequency and entry, the peak order, the readouts and the Halt test.
#include "netcontrol/pages/monitortrace.h"
#include "netcontrol/pages/spectrumtrace.h"

#include <gtest/gtest.h>

namespace {

using namespace spectrum;

constexpr long kStart = 798000;

TEST(SpectrumTrace, EntryXOnTheChart)
{
    struct Case {
        int i, width, count, x;
    } cases[] = {
        {0, 320, 960, 0}, {2, 320, 960, 0}, {3, 320, 960, 1}, {959, 320, 960, 319}, {960, 320, 960, 320},
        {1, 360, 12, 30}, {12, 360, 12, 360}, {5, 320, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EntryX(c.i, c.width, c.count), c.x) << c.i << "/" << c.count;
}

// One mapping: the entry a frequency's level goes into is the entry Peak
// reads back as that frequency, the band stop shares the last entry and a
// frequency outside the band never leaves the trace.
TEST(SpectrumTrace, OneMappingBetweenFrequencyAndEntry)
{
    struct Case {
        long kHz;
        int count, entry;
    } cases[] = {
        {798000, 960, 1},  {798025, 960, 2},   {810000, 960, 481}, {821975, 960, 960},
        {822000, 960, 960}, {830000, 960, 960}, {790000, 960, 1},  {798010, 960, 1},
        {798000, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EntryOfKHz(c.kHz, kStart, c.count), c.entry) << c.kHz;
    for (int i = 1; i <= 960; ++i)
        ASSERT_EQ(EntryOfKHz(KHzOfEntry(i, kStart), kStart, 960), i);
}

TEST(SpectrumTrace, DragStaysOnTheBandGrid)
{
    struct Case {
        int x, width, count;
        long kHz;
    } cases[] = {
        {0, 320, 960, 798000}, {1, 320, 960, 798075}, {319, 320, 960, 821925}, {320, 320, 960, 822000},
        {5000, 320, 960, 822000}, {-7, 320, 960, 798000}, {60, 360, 12, 798050}, {359, 360, 12, 798275},
        {100, 320, 0, 798000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KHzAtX(c.x, c.width, kStart, c.count), c.kHz) << c.x;
}

TEST(SpectrumTrace, BandsThatDoNotFitLeaveNoEntry)
{
    for (const int n : {-1, 0, 8100, 100000}) {
        EXPECT_FALSE(BandFits(n)) << n;
        Trace t;
        t.Clear(n, 320);
        EXPECT_EQ(t.Count(), 0) << n;
        EXPECT_EQ(t.Store(0, 5, 40), 0);
        int level = 0;
        EXPECT_EQ(t.Peak(level), 1);
        EXPECT_FALSE(t.NextPeak(level).has_value());
        EXPECT_NE(BandRefusal(n).find(std::to_string(n) + " points"), std::string::npos);
    }
    for (const int n : {1, 960, 8099}) {
        EXPECT_TRUE(BandFits(n)) << n;
        Trace t;
        t.Clear(n, 320);
        EXPECT_EQ(t.Count(), n);
        EXPECT_EQ(t.At(n).x, 320);
        EXPECT_EQ(t.At(n).y, NoSignalY);
    }
}

TEST(SpectrumTrace, GapFillWhenTheSweepSkipsEntries)
{
    Trace t;
    t.Clear(16, 320);
    EXPECT_EQ(t.Store(0, 1, 100), 1);
    EXPECT_EQ(t.Store(1, 5, 90), 2); // 100 kHz: entries 2..4 take the same level
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(t.At(i).y, 90);
    EXPECT_EQ(t.Store(5, 6, 70), 6); // 25 kHz: one entry
    EXPECT_EQ(t.At(5).y, 90);
    EXPECT_EQ(t.Store(16, 1, 60), 1); // a new pass starts at the band start
    EXPECT_EQ(t.At(2).y, 90);
}

// Peak takes the strongest (smallest y); Next P walks down through the
// levels, each level once (the first of equal entries), and stops above
// "no signal".
TEST(SpectrumTrace, PeakAndNextPeakOrder)
{
    Trace t;
    t.Clear(10, 320);
    const int ys[] = {155, 100, 120, 100, 80, 155, 120, 60, 155, 90};
    for (int i = 1; i <= 10; ++i)
        t.Store(i - 1, i, ys[i - 1]);
    int level = 0;
    EXPECT_EQ(t.Peak(level), 8);
    EXPECT_EQ(level, 60);
    std::vector<int> walk;
    while (const auto next = t.NextPeak(level))
        walk.push_back(*next);
    EXPECT_EQ(walk, (std::vector<int> {5, 10, 2, 3}));
    EXPECT_EQ(level, 155);
    EXPECT_FALSE(t.NextPeak(level).has_value());

    Trace flat;
    flat.Clear(10, 320);
    EXPECT_EQ(flat.Peak(level), 1);
    EXPECT_EQ(level, 155);
}

TEST(SpectrumTrace, Readouts)
{
    struct Case {
        int y;
        const char *dbm, *uv;
    } cases[] = {
        {140, "-101.0dBm", "2.0uV"},   // 6 dB
        {154, "-107.0dBm", "1.0uV"},   // 0.4 dB = -106.6 dBm to three digits
        {155, "-107.0dBm", "1.0uV"},
        {105, "-87.0dBm", "10.0uV"},   // 20 dB
        {5, "-47.0dBm", "1000.0uV"},   // 60 dB
        {49, "-64.6dBm", "131.8uV"},   // 42.4 dB
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DbmText(c.y), c.dbm) << c.y;
        EXPECT_EQ(UvText(c.y), c.uv) << c.y;
    }
    EXPECT_EQ(ElapsedText(0), "00:00:00");
    EXPECT_EQ(ElapsedText(999), "00:00:00");
    EXPECT_EQ(ElapsedText(3599999), "00:59:59");
    EXPECT_EQ(ElapsedText(90061000), "01:01:01"); // 25 h 1 min 1 s
}

TEST(SpectrumTrace, HaltTest)
{
    const RfPoint cal {0x0A, 0x5A};
    const RfPoint calLowB {0x08, 0x58};
    struct Case {
        bool k26;
        const char *thr;
        pagelevels::Levels levels;
        RfPoint calB;
        bool above;
    } cases[] = {
        {true, "40", {0, 0x40, 0x40, 0}, cal, false},
        {true, "40", {0, 0x41, 0x10, 0}, cal, true},
        {true, "40", {0, 0x10, 0x41, 0}, cal, true},
        {true, "40", {0, 0x10, 0x3F, 0}, calLowB, true}, // B lifted by 2
        {true, "40", {0, 0x3F, 0x10, 0}, calLowB, false},
        {false, "40", {0, 0x41, 0, 0}, cal, true},
        {false, "40", {0, 0x40, 0xFF, 0}, cal, false},
    };
    for (const auto &c : cases) {
        const auto r = AboveThreshold(c.k26, c.thr, c.levels, cal, c.calB);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, c.above) << c.levels[1] << " " << c.levels[2];
    }
    EXPECT_FALSE(AboveThreshold(true, "", {0, 0x41, 0, 0}, cal, cal).has_value());
    EXPECT_FALSE(AboveThreshold(false, "4G", {0, 0x41, 0, 0}, cal, cal).has_value());
}

TEST(MonitorTrace, SampleRows)
{
    struct Case {
        int px, y;
    } cases[] = {{15, 140}, {2, 153}, {1, 154}, {0, 154}, {-30, 154}, {150, 5}, {400, 5}};
    for (const auto &c : cases)
        EXPECT_EQ(rfmonitor::SampleRow(c.px), c.y) << c.px;
    EXPECT_EQ(rfmonitor::RawRows(0x0A, RfPoint {0x0A, 0x5A}), 15);
    const auto rows = rfmonitor::K26Rows({0, 0x0A, 0x08, 0}, RfPoint {0x0A, 0x5A}, RfPoint {0x08, 0x58});
    EXPECT_EQ(rows.a, 15);
    EXPECT_EQ(rows.b, 17); // B lifted by 2 onto A's base
}

// Sample limit + 1: every entry takes its right neighbour's level and the
// newest goes to the last entry.
TEST(MonitorTrace, ScrollsAtTheLimit)
{
    for (const int limit : {320, 360}) {
        rfmonitor::MonitorTrace t(limit, limit + 30);
        for (int n = 1; n <= limit; ++n)
            t.Put(n, 5 + n % 140, false);
        EXPECT_EQ(t.Points()[0].y, 154);
        t.Put(limit, 7, true);
        EXPECT_EQ(t.Points()[0].y, 5 + 1 % 140);
        for (int j = 1; j < limit; ++j)
            ASSERT_EQ(t.Points()[static_cast<size_t>(j)].y, 5 + (j + 1) % 140) << limit << " " << j;
        EXPECT_EQ(t.Points()[static_cast<size_t>(limit)].y, 7);
        EXPECT_EQ(t.Points()[static_cast<size_t>(limit)].x, limit);
        t.Clear();
        EXPECT_EQ(t.Points()[static_cast<size_t>(limit)].y, 154);
    }
}

} // namespace
