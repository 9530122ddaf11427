// The spectrum sweep: band sizes the page accepts, the sweep at each step and
// for a single pass, the trace as drawn, the marker and the peak order.
#include "legacy/page/spectrum.h"

#include "legacy/page/pagenumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace kvtpage;

namespace {
// The points a single pass measures, sweeping from point 0 with the level
// 50 everywhere.
std::vector<long> singlePass(SpectrumSweep &s)
{
    std::vector<long> measured;
    for (;;) {
        measured.push_back(s.ScanIndex);
        s.Record(50);
        const bool last = s.LastOfPass();
        s.Advance();
        if (last)
            break;
    }
    return measured;
}

std::vector<long> every(long step, long upTo)
{
    std::vector<long> v;
    for (long i = 0; i <= upTo; i += step)
        v.push_back(i);
    return v;
}
} // namespace

TEST(Band, StepCountsOutsideTheArraysRefused)
{
    for (long steps : {0L, -1L, 32768L, 65535L, 1000000L})
        EXPECT_FALSE(BandStepsAcceptable(steps)) << steps;
    for (long steps : {1L, 3200L, 4001L, 32767L})
        EXPECT_TRUE(BandStepsAcceptable(steps)) << steps;
    // The largest band: every point, the peak order included, has its place.
    SpectrumSweep s(kMaxBandSteps, 551);
    EXPECT_EQ(s.Trace.size(), static_cast<size_t>(kMaxBandSteps) + 1);
    s.ScanIndex = kMaxBandSteps;
    s.Record(99);
    EXPECT_TRUE(s.LastOfPass());
    EXPECT_FALSE(s.Peak()); // after load the all-zero order counts as valid
    s.Invalidate();
    EXPECT_TRUE(s.Peak());
    EXPECT_EQ(s.ScanIndex, kMaxBandSteps);
}

TEST(Sweep, SinglePassAtEachStep)
{
    const struct {
        long bandSteps;
        int step;
        long last;
    } cases[] = {{4000, 5, 4000}, {4000, 1, 4000}, {4001, 2, 4000}, {4001, 4, 4000}, {10, 4, 8}, {3, 5, 0}};
    for (const auto &c : cases) {
        SpectrumSweep s(c.bandSteps, 551);
        s.Clear();
        s.SetStep(c.step);
        EXPECT_EQ(singlePass(s), every(c.step, c.last)) << c.bandSteps << " step " << c.step;
        // Back at point 0 for the next "Run".
        EXPECT_EQ(s.ScanIndex, 0);
        EXPECT_EQ(s.MarkerX, 0);
        // Points passed over read 1, those measured their level.
        for (long i = 0; i <= c.bandSteps; ++i)
            ASSERT_EQ(s.Trace[static_cast<size_t>(i)], i % c.step == 0 && i <= c.last ? 50 : 1)
                << c.bandSteps << " step " << c.step << " point " << i;
    }
}

TEST(Sweep, StepChangedInThePass)
{
    SpectrumSweep s(40, 400);
    s.Clear();
    s.SetStep(4);
    for (int i = 0; i < 3; ++i) {
        s.Record(20);
        s.Advance();
    }
    EXPECT_EQ(s.ScanIndex, 12);
    EXPECT_EQ(s.Trace[1], 1);
    EXPECT_EQ(s.Trace[3], 1);
    s.SetStep(1);
    s.Record(20);
    s.Advance();
    EXPECT_EQ(s.ScanIndex, 13);
    // A marker action puts the sweep off the grid: it goes on to the next
    // multiple of the step.
    s.SetStep(5);
    s.Advance();
    EXPECT_EQ(s.ScanIndex, 15);
    EXPECT_EQ(s.MarkerX, PointX(15, 10.0));
}

TEST(Sweep, LevelZeroRecordedAsOneAndHalt)
{
    SpectrumSweep s(100, 500);
    s.Record(0);
    EXPECT_EQ(s.Trace[0], 1);
    EXPECT_TRUE(SpectrumSweep::Halts(50, 45));
    EXPECT_FALSE(SpectrumSweep::Halts(45, 45));
    EXPECT_FALSE(SpectrumSweep::Halts(1, 0));
    EXPECT_TRUE(SpectrumSweep::Halts(2, 0));
}

TEST(Sweep, PointFrequencies)
{
    const double f = SpectrumSweep::PointMHz(470.0, 12);
    EXPECT_EQ(FormatMHz(f), "470.300");
    EXPECT_EQ(ComputeNA(f), HexDigits(16170 + 12, 4));
}

TEST(Trace, DrawnInFloatingPointCutOnce)
{
    SpectrumSweep s(3200, 551);
    s.Trace[1000] = 50;
    const auto points = s.Polyline(166, 160);
    ASSERT_EQ(points.size(), 3201u);
    EXPECT_EQ(points[0].x, 0);
    EXPECT_EQ(points[0].y, 166); // never measured: on the bottom line
    EXPECT_EQ(points[1000].x, 172);
    EXPECT_EQ(points[1000].y, 86);
    EXPECT_EQ(points[3200].x, 551);
    // x never goes back.
    for (size_t i = 1; i < points.size(); ++i)
        ASSERT_GE(points[i].x, points[i - 1].x);
}

TEST(Marker, StepsAndMouse)
{
    SpectrumSweep s(100, 400); // 4 pixels a point
    s.ScanIndex = 100;
    s.Next();
    EXPECT_EQ(s.ScanIndex, 0); // ">" at the last point: point 0
    s.Prev();
    EXPECT_EQ(s.ScanIndex, 0); // "<" at point 0 stays
    s.Next();
    EXPECT_EQ(s.MarkerX, 4);

    const struct {
        double x;
        long point;
    } cases[] = {{-5, 0}, {0, 0}, {7.4, 1}, {8, 2}, {399, 99}, {400, 100}, {10000, 100}, {1e12, 100}};
    for (const auto &c : cases) {
        s.MouseMove(c.x);
        s.ToMouse();
        EXPECT_EQ(s.ScanIndex, c.point) << c.x;
        EXPECT_GE(s.MouseX, 0);
    }
}

TEST(Peak, OrderOfTheFixture)
{
    SpectrumSweep s(3, 300);
    s.Trace = {5, 9, 9, 3};
    s.Invalidate();
    EXPECT_TRUE(s.Peak()); // sorts: a running sweep must stop
    EXPECT_EQ(s.PeakOrder, (std::vector<std::int16_t> {3, 0, 1, 2}));
    EXPECT_EQ(s.ScanIndex, 2);
    std::vector<long> walk;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(s.PeakNext());
        walk.push_back(s.ScanIndex);
    }
    EXPECT_EQ(walk, (std::vector<long> {1, 0, 3, 2}));
    // A second "Peak" walks the same order without sorting.
    EXPECT_FALSE(s.Peak());
    EXPECT_EQ(s.ScanIndex, 2);
}

TEST(Peak, TiesKeepTheirFixedOrder)
{
    SpectrumSweep s(4, 400);
    s.Trace = {7, 7, 7, 7, 7};
    s.Invalidate();
    s.Peak();
    EXPECT_EQ(s.PeakOrder, (std::vector<std::int16_t> {4, 2, 3, 0, 1}));
}

TEST(Peak, NextBeforePeakAndAfterClear)
{
    SpectrumSweep s(10, 100);
    s.Invalidate(); // "Run"
    s.ScanIndex = 6;
    EXPECT_FALSE(s.PeakNext());
    EXPECT_EQ(s.ScanIndex, 6);
    s.Clear();
    s.Trace[7] = 60;
    // After "Clear" the all-zero order is taken as it is: point 0.
    EXPECT_FALSE(s.Peak());
    EXPECT_EQ(s.ScanIndex, 0);
}

TEST(Peak, AnyTraceEndsSortedAscending)
{
    std::mt19937 rng(7);
    for (long steps : {1L, 2L, 17L, 1000L, kMaxBandSteps}) {
        for (int levels : {2, 5, 100}) {
            SpectrumSweep s(steps, 551);
            std::uniform_int_distribution<int> level(0, levels - 1);
            for (auto &t : s.Trace)
                t = static_cast<std::int16_t>(level(rng));
            s.Invalidate();
            s.Peak();
            std::vector<std::int16_t> seen = s.PeakOrder;
            std::sort(seen.begin(), seen.end());
            for (long i = 0; i <= steps; ++i)
                ASSERT_EQ(seen[static_cast<size_t>(i)], i) << "a permutation of the points";
            for (size_t i = 1; i < s.PeakOrder.size(); ++i)
                ASSERT_LE(s.Trace[static_cast<size_t>(s.PeakOrder[i - 1])], s.Trace[static_cast<size_t>(s.PeakOrder[i])])
                    << steps << " points, " << levels << " levels";
        }
    }
    // A band already in order (the worst case of many quicksorts).
    SpectrumSweep up(kMaxBandSteps, 551);
    for (long i = 0; i <= kMaxBandSteps; ++i)
        up.Trace[static_cast<size_t>(i)] = static_cast<std::int16_t>(i % 100);
    up.Invalidate();
    up.Peak();
    EXPECT_EQ(up.Trace[static_cast<size_t>(up.ScanIndex)], 99);
}
