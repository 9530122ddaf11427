// The M4b page's "Microphone EQ" tab without a window: preset files, the
// curve on the EQ tool's axis, and the preset buttons on the wire.
#include "netcontrol/pages/eqtab.h"

#include "common/frequencygrid.h"
#include "netcontrol/pages/pageopening.h"
#include "netcontrol/pages/settingscontrols.h"
#include "test_pagefixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using eqtab::EqView;

// Builds the text of a preset file: the model on the first line, then one "frequency,gain" line
// per pair, in the order given.
std::string Pairs(const std::vector<std::pair<double, double>> &pairs, const std::string &model = "KX1")
{
    std::ostringstream out;
    // Seventeen significant digits print every double so that it reads back as the same value, so
    // a gain computed from the pairs matches what the loader reads.
    out.precision(17);
    out << model << "\n";
    for (const auto &[f, g] : pairs)
        out << f << "," << g << "\n";
    return out.str();
}

// The gain at x on the straight line through (a, ga) and (b, gb), with frequency on a log10 scale.
// It extrapolates when x lies outside a..b: for a = 100, ga = 0, b = 1000, gb = 10, x = 10000
// gives 20.
double Line(double a, double ga, double b, double gb, double x)
{
    return ga + (std::log10(x) - std::log10(a)) * (gb - ga) / (std::log10(b) - std::log10(a));
}

// The index of an axis point; the test stops when the frequency is not one.
int AxisIndex(const EqView &v, double hz)
{
    // The comparison is exact, so hz must be a value the axis holds exactly, such as 20, 1000 or
    // 22000.
    for (int d = 0; d < eqtab::kAxisPoints; ++d)
        if (v.EqAxis[static_cast<std::size_t>(d)] == hz)
            return d;
    throw std::invalid_argument("not an axis point: " + std::to_string(hz));
}

// The tab's axis must match freqgrid::Build point for point, and a new axis starts with a flat
// curve and a ±20 dB level range.
TEST(EqTabAxis, IsTheToolsGrid)
{
    EqView v;
    eqtab::BuildEqFrequencyAxis(v);
    const auto grid = freqgrid::Build();
    for (int d = 0; d < eqtab::kAxisPoints; ++d)
        EXPECT_EQ(v.EqAxis[static_cast<std::size_t>(d)], grid[static_cast<std::size_t>(d)]);
    for (double e : v.EqCurve)
        EXPECT_EQ(e, 0.0);
    EXPECT_EQ(v.LevelMax, 20.0);
    EXPECT_EQ(v.LevelMin, -20.0);
}

TEST(EqTabFile, FilesOutsideTheFormatGiveNothing)
{
    // Starts at 20 Hz and rises by 1 Hz per line, for kMaxPairs + 1 pairs in all: one pair over
    // the limit.
    std::string many = "KX1\n";
    for (int i = 0; i <= eqtab::kMaxPairs; ++i)
        many += std::to_string(20 + i) + ",0\n";
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"model only", "KX1\n"},
        {"one pair", "KX1\n100,1\n"},
        {"first line not a pair", "KX1\nfreq,gain\n100,1\n200,2\n"},
        {"more than 22050 pairs", many},
        {"model of 32 characters", Pairs({{100, 0}, {1000, 1}}, std::string(32, 'M'))},
        {"nothing at 100 Hz or above", Pairs({{20, 0}, {50, 1}, {99.5, 2}})},
        {"frequency 0", Pairs({{0, 0}, {100, 1}, {1000, 2}})},
        {"negative frequency", Pairs({{-20, 0}, {100, 1}, {1000, 2}})},
        {"not a number", "KX1\n100,1\n200,nan\n1000,2\n"},
        {"infinite", "KX1\n100,1\ninf,3\n"},
        {"beyond a double", "KX1\n100,1\n200,1e999\n1000,2\n"},
        {"frequencies not rising", Pairs({{100, 0}, {1000, 1}, {1000, 2}, {5000, 0}})},
        {"level of 1e308", "KX1\n100,1\n200,1e308\n1000,2\n"},
        {"levels of +-1e308 (their difference is infinite)", "KX1\n100,-1e308\n200,1e308\n1000,2\n"},
        {"level just above 60 dB", Pairs({{100, 0}, {1000, 0}, {5000, 60.5}})},
        {"level just below -60 dB", Pairs({{100, -60.5}, {1000, 0}, {5000, 3}})},
    };
    // Each case begins on a fresh axis with one curve point and the model text changed, so a
    // refused file must leave both exactly as they were.
    for (const auto &c : cases) {
        EqView v;
        eqtab::BuildEqFrequencyAxis(v);
        v.EqCurve[3] = 7.0; // must survive a refused file
        v.CapsuleText = "BEFORE";
        EXPECT_FALSE(eqtab::LoadEqText(v, c.text)) << c.what;
        EXPECT_EQ(v.EqCurve[3], 7.0) << c.what;
        EXPECT_EQ(v.CapsuleText, "BEFORE") << c.what;
    }
}

// ±60 dB are the bounds themselves and load, while 60.5 and -60.5 in the cases above are refused.
TEST(EqTabFile, LevelsUpToSixtyDecibelsAreAPreset)
{
    EqView v;
    ASSERT_TRUE(eqtab::LoadEqText(v, Pairs({{100, -60}, {1000, 0}, {5000, 60}})));
    for (double e : v.EqCurve)
        ASSERT_TRUE(std::isfinite(e));
}

TEST(EqTabFile, ModelUnderscoresShowAsBlanksAndReadingStopsAtAnOtherLine)
{
    EqView v;
    // The underscores in the model line become blanks, and reading ends at "end of data", the
    // first line that is not a pair.
    ASSERT_TRUE(eqtab::LoadEqText(v, "KC330_Large_Diaphragm\n20,1\n100,2\n1000,3\n10000,4\nend of data\n99999,9\n"));
    EXPECT_EQ(v.CapsuleText, "KC330 Large Diaphragm");
    // Relative to the 1000 Hz point; 99999 Hz was never read, so the top
    // end follows the line through 1000 and 10000 Hz.
    EXPECT_NEAR(v.EqCurve[static_cast<std::size_t>(AxisIndex(v, 1000))], 0.0, 1e-12);
    // Index 659 is taken as the 22000 Hz axis point. It lies above the last pair that was read, so
    // its gain follows the 1000 to 10000 Hz line, 0 dB and 1 dB.
    EXPECT_NEAR(v.EqCurve[659], Line(1000, 0, 10000, 1, 22000), 1e-9);
}

TEST(EqTabFile, StartingAt150HzExtendsBothEndsAlongTheirLines)
{
    std::vector<std::pair<double, double>> pairs;
    // 200 frequencies spread evenly in log from 150 to 18000 Hz, rounded to 0.1 Hz, with a
    // sine-shaped gain plus 4 dB above 5000 Hz.
    for (int i = 0; i < 200; ++i) {
        const double f = std::round(150.0 * std::pow(18000.0 / 150.0, i / 199.0) * 10) / 10;
        pairs.emplace_back(f, 3 * std::sin(i * 0.21) + (f > 5000 ? 4 : 0));
    }
    double reference = 0;
    // The frequencies rise, so the last pair below 1001 Hz that the loop sees is the reference
    // that the loader subtracts.
    for (const auto &[f, g] : pairs)
        if (f - 1000 < 1)
            reference = g;
    EqView v;
    ASSERT_TRUE(eqtab::LoadEqText(v, Pairs(pairs)));
    const auto &[f0, g0] = pairs[0];
    const auto &[f1, g1] = pairs[1];
    const auto &[fa, ga] = pairs[198];
    const auto &[fb, gb] = pairs[199];
    // No pair lies below 100 Hz, so the low end follows the line through the first two pairs.
    for (double hz : {20.0, 60.0, 100.0, 149.0}) {
        const int d = AxisIndex(v, hz);
        ASSERT_GE(d, 0) << hz;
        EXPECT_NEAR(v.EqCurve[static_cast<std::size_t>(d)], Line(f0, g0, f1, g1, hz) - reference, 1e-9) << hz;
    }
    // Above the last pair at 18000 Hz, the curve follows the line through the last two pairs.
    for (double hz : {20946.0, 22000.0}) {
        const int d = AxisIndex(v, hz);
        ASSERT_GE(d, 0) << hz;
        EXPECT_NEAR(v.EqCurve[static_cast<std::size_t>(d)], Line(fa, ga, fb, gb, hz) - reference, 1e-9) << hz;
    }
    for (double e : v.EqCurve)
        EXPECT_TRUE(std::isfinite(e));
}

TEST(EqTabFile, LowAnchorLineCoversEveryAxisPointBelowTheFirstPair)
{
    // Few pairs, the first at 40 Hz: the axis points 20..40 Hz (21 of them,
    // more than the 5 pairs) all lie on the line from the low anchor (mean
    // of the points below 100 Hz) through the first pair.
    EqView v;
    ASSERT_TRUE(eqtab::LoadEqText(v, Pairs({{40, -12}, {90, -4}, {1000, 0}, {8000, 2}, {16000, -3}})));
    // The anchor is the mean of the pairs below 100 Hz: log10 of 40 and 90 averaged, and the gains
    // (-12 + -4) / 2 = -8.
    const double anchorLog = (std::log10(40.0) + std::log10(90.0)) / 2, anchorGain = -8;
    for (double hz : {20.0, 24.0, 30.0, 39.0, 40.0}) {
        // At 40 Hz this gives -8 + (-12 - -8) = -12, the first pair's own gain. No reference is
        // subtracted because the pair at 1000 Hz is 0 dB.
        const double expected = anchorGain + (std::log10(hz) - anchorLog) * (-12 - anchorGain) / (std::log10(40.0) - anchorLog);
        EXPECT_NEAR(v.EqCurve[static_cast<std::size_t>(AxisIndex(v, hz))], expected, 1e-9) << hz;
    }
}

TEST(EqTabFile, ReferenceIsTheLastPointBelow1001Hz)
{
    EqView v;
    ASSERT_TRUE(eqtab::LoadEqText(v, Pairs({{100, 0}, {1000, 5}, {1000.5, 2}, {1001, 9}, {6000, 2}})));
    // 2 dB at 1000.5 Hz is the reference: 6000 Hz (2 dB) sits on 0.
    EXPECT_NEAR(v.EqCurve[static_cast<std::size_t>(AxisIndex(v, 6000))], 0.0, 1e-9);
    // 0 dB at 100 Hz minus the 2 dB reference.
    EXPECT_NEAR(v.EqCurve[static_cast<std::size_t>(AxisIndex(v, 100))], -2.0, 1e-9);
    // EqReferenceGain stays at 0 although the curve was shifted by 2 dB.
    EXPECT_EQ(v.EqReferenceGain, 0.0);
}

TEST(EqTabFile, OneLowPointKeepsTheLowEndLevel)
{
    // The anchor is the first pair itself: no line can be drawn through it,
    // the low end stays at its level instead of dividing by zero.
    EqView v;
    ASSERT_TRUE(eqtab::LoadEqText(v, Pairs({{50, -6}, {1000, 0}, {10000, 0}})));
    // 50 Hz is the only pair below 100 Hz, and the lowest axis point keeps its -6 dB.
    EXPECT_NEAR(v.EqCurve[0], -6.0, 1e-12);
    for (double e : v.EqCurve)
        EXPECT_TRUE(std::isfinite(e));
}

TEST(EqTabPresets, WhatEachNumberOpens)
{
    const std::string folder = std::string(KESTA_SOURCE_DIR) + "/resources/";
    // Presets 0 to 8 each load from a file under the resources folder, with every curve value
    // finite and below 25 dB either way.
    for (int n = 0; n <= 8; ++n) {
        EqView v;
        EXPECT_EQ(eqtab::OpenEqPreset(v, n, folder), eqtab::PresetShown::FromFile) << n;
        EXPECT_NE(v.CapsuleText, "QN52") << n;
        for (double e : v.EqCurve) {
            EXPECT_TRUE(std::isfinite(e)) << n;
            EXPECT_LT(std::fabs(e), 25.0) << n;
        }
    }
    EqView v;
    ASSERT_EQ(eqtab::OpenEqPreset(v, 2, folder), eqtab::PresetShown::FromFile);
    const std::string model = v.CapsuleText;
    // Preset 9 is no file: it names the curve "User Define" and sets it flat.
    EXPECT_EQ(eqtab::OpenEqPreset(v, 9, folder), eqtab::PresetShown::UserDefine);
    EXPECT_EQ(v.CapsuleText, "User Define");
    for (double e : v.EqCurve)
        EXPECT_EQ(e, 0.0);
    // A preset file is loaded again first, so the next check shows that a failed open keeps that
    // file's model text.
    ASSERT_EQ(eqtab::OpenEqPreset(v, 2, folder), eqtab::PresetShown::FromFile);
    // Past the presets, or a file that is not there: flat, model kept.
    EXPECT_EQ(eqtab::OpenEqPreset(v, 10, folder), eqtab::PresetShown::CantOpen);
    EXPECT_EQ(v.CapsuleText, model);
    for (double e : v.EqCurve)
        EXPECT_EQ(e, 0.0);
    EXPECT_EQ(eqtab::OpenEqPreset(v, 4, folder + "missing/"), eqtab::PresetShown::CantOpen);
    // A negative number fails like a number past the presets.
    EXPECT_EQ(eqtab::OpenEqPreset(v, -1, folder), eqtab::PresetShown::CantOpen);
}

TEST(EqTabPresets, NumbersAndWrap)
{
    const struct {
        int preset, max;
        bool up;
        int expected;
    } cases[] = {
        {9, 9, true, 0}, {0, 9, false, 9}, {3, 9, true, 4}, {3, 9, false, 2}, {5, 5, true, 0}, {0, 0, true, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eqtab::SteppedPreset(c.preset, c.max, c.up), c.expected) << c.preset << " " << c.up;
    // Numbers are shown with at least two digits, zero-padded.
    EXPECT_EQ(eqtab::PresetText(0), "00");
    EXPECT_EQ(eqtab::PresetText(9), "09");
    EXPECT_EQ(eqtab::PresetText(10), "10");
    EXPECT_EQ(eqtab::PresetNumber("09"), 9);
    // Text with a non-digit in it, and empty text, both read as preset 0.
    EXPECT_EQ(eqtab::PresetNumber("1A"), 0);
    EXPECT_EQ(eqtab::PresetNumber(""), 0);
}

TEST(EqTabPresets, ButtonsWrapAndTellTheReceiver)
{
    pagetest::SimLine line;
    // Address 17 on firmware 2.03, with the receiver set to the top preset of 9 so the first step
    // up has to wrap.
    sim::Receiver rx = pagetest::BandReceiver(sim::Family::M4b, 17, "2.03");
    rx.eqMax = 9;
    rx.eqPreset = 9;
    sim::Bank bank;
    bank.add(rx);
    ASSERT_TRUE(line.Start(std::move(bank)));
    pagetest::Discovered(line.table, 1, 17, "M4b");
    DetailPage page(PageFamily::M4b, line.link, line.table);
    const auto r = pageopening::OpenM4b(page, 1);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(page.EqMaxText, "09");
    EXPECT_EQ(page.EqPresetText, "09");
    // Clearing the log leaves only the lines the preset buttons send.
    line.simulator->clearLog();

    // Up from 9 wraps to 0, and the shown text follows.
    EXPECT_EQ(eqtab::StepEqPreset(page, true), 0);
    EXPECT_EQ(page.EqPresetText, "00");
    EXPECT_EQ(eqtab::StepEqPreset(page, false), 9);
    EXPECT_EQ(page.EqPresetText, "09");
    EXPECT_EQ(eqtab::StepEqPreset(page, false), 8);
    // Each step sends one G command with the address and the new preset as two digits.
    EXPECT_EQ(line.Sent(), (std::vector<std::string> {"#17G00", "#17G09", "#17G08"}));
    // After the three steps the simulated receiver itself holds preset 8.
    EXPECT_EQ(line.simulator->receiver(17)->eqPreset, 8);
}

} // namespace
