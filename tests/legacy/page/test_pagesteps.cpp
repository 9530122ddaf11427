// The page's steps of the run-mode loop and its run and clear buttons: the
// scan sequence at each step, Single and Halt, the recorder, elapsed times,
// and a silent receiver ending the step without the page closing itself.
#include "legacy/page/pagesteps.h"

#include "legacy/page/pagenumbers.h"

#include "tests/legacy/page/scriptedline.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kvtpage;
using pagetest::ScriptedLine;

namespace {

// A level scale that keeps the test's numbers readable: index i is level
// i - 5 (so a raw reading is its own level), held to 0..99.
int Level(int index) { return std::clamp(index - 5, 0, 99); }

// Each test gets a receiver at address 7 named "MIC1  " and a line whose replies are built from
// the fields below when each call is made, so a test steers a reading by changing rfA, rfB or
// silent between steps.
class Steps : public ::testing::Test {
protected:
    Steps()
    {
        record.Address = 7;
        record.Name = "MIC1  ";
        record.Squelch = 50;
        // The reply is "$", then the command's second and third characters (the address, "07" for
        // "%07N\r"), then deviation, rfA, rfB and batteryRaw as two HexDigits each, then CR;
        // silent makes it empty, which the steps take as no answer.
        line.reply = [this](const std::string &cmd) -> std::string {
            if (silent)
                return {};
            return "$" + cmd.substr(1, 2) + HexDigits(deviation, 2) + HexDigits(rfA, 2) + HexDigits(rfB, 2) +
                   HexDigits(batteryRaw, 2) + "\r";
        };
        // The steps compare against 30, not the record's 50: a level of 31 halts a sweep and 30
        // does not, and B's steady 20 counts as one drop.
        steps.SquelchLevel = 30;
    }

    // Picks out the frequency commands by their fourth character 'E' and keeps the four-character
    // code after it, in sending order.
    std::vector<std::string> scanCodes() const
    {
        std::vector<std::string> codes;
        for (const auto &c : line.calls)
            if (c.command[3] == 'E')
                codes.push_back(c.command.substr(4, 4));
        return codes;
    }

    ScriptedLine line;
    PageRecord record;
    std::string addrHex = "07";
    // Members are built in declaration order: line, record and addrHex come before exchanges, and
    // exchanges and runMode come before steps, which are given them; moving a declaration above
    // what it takes would hand over an object not yet built.
    PageExchanges exchanges {line, record, addrHex};
    int runMode = kDetailPoll;
    PageSteps steps {exchanges, record, Level, runMode};
    bool silent = false;
    int deviation = 0x50, rfA = 40, rfB = 20, batteryRaw = 20;
    // Filled by a step whose receiver gave no answer; a test resets it before using it again.
    std::optional<PageSteps::Silent> gone;
};

} // namespace

TEST_F(Steps, LiveMetersFromAPoll)
{
    const auto m = steps.ReadOneAD(gone);
    ASSERT_TRUE(m.has_value());
    EXPECT_FALSE(gone.has_value());
    EXPECT_EQ(steps.LevelA, 40);
    EXPECT_EQ(steps.LevelB, 20);
    EXPECT_EQ(steps.LevelMax, 40);
    EXPECT_EQ(m->lamps.A, Colour(kBrightGreen));
    EXPECT_EQ(m->deviation.bar, 0);
    EXPECT_EQ(steps.battery.BatterySampleCount, 1);
    EXPECT_EQ(line.commands(), std::vector<std::string> {"%07N\r"});
    EXPECT_EQ(runMode, kDetailPoll);
}

TEST_F(Steps, SilentReceiverEndsTheStepNotThePage)
{
    silent = true;
    EXPECT_FALSE(steps.ReadOneAD(gone).has_value());
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->message, "MIC1   no response!, address= 7\r\n");
    EXPECT_EQ(runMode, kMainPoll);
    // The close (and its command) is the page's, after the step returned.
    EXPECT_EQ(line.commands(), std::vector<std::string> {"%07N\r"});

    // In spectrum mode a silent receiver ends the sweep the same way, and the index does not move
    // on from point 0.
    runMode = kSpectrum;
    gone.reset();
    SpectrumSweep sweep(20, 200);
    EXPECT_FALSE(steps.ScanFreq(sweep, 470.0, SweepMode::Continuous, 0, gone).has_value());
    EXPECT_TRUE(gone.has_value());
    EXPECT_EQ(runMode, kMainPoll);
    EXPECT_EQ(sweep.ScanIndex, 0);
}

TEST_F(Steps, DropsCountedFromTheMeters)
{
    // Counting starts with Run; A's readings 50, 10, 10, 50, 10 fall below 30 twice, since the
    // second 10 is still the same drop.
    steps.drops.Run();
    for (int level : {50, 10, 10, 50, 10}) {
        rfA = level;
        steps.ReadOneAD(gone);
    }
    EXPECT_EQ(steps.drops.countA, 2);
    EXPECT_EQ(steps.drops.countB, 1); // B at 20 was below 30 from the first reading
}

TEST_F(Steps, SingleSweepAtEachStep)
{
    const struct {
        int step;
        std::vector<long> points;
    } cases[] = {{1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {2, {0, 2, 4, 6, 8, 10}}, {4, {0, 4, 8}}, {5, {0, 5, 10}}};
    // Each pass clears the sweep, sets the step on a band of points 0..10 and runs Single scans
    // until the mode leaves kSpectrum; the guard ends a pass that never does after 99 scans.
    for (const auto &c : cases) {
        line.calls.clear();
        SpectrumSweep sweep(10, 100);
        steps.SP_Clear_Click(sweep);
        sweep.SetStep(c.step);
        EXPECT_EQ(steps.SP_Run_Click(sweep, 100.0f), "Stop");
        int guard = 0;
        std::string caption;
        while (runMode == kSpectrum && ++guard < 100) {
            const auto p = steps.ScanFreq(sweep, 470.0, SweepMode::Single, 100.0f, gone);
            ASSERT_TRUE(p.has_value());
            caption = p->runCaption;
        }
        std::vector<std::string> want;
        // Point i's expected code is HexDigits(16170 + i, 4); with step 4 the points are 0, 4 and
        // 8, as 12 lies past 10.
        for (long i : c.points)
            want.push_back(HexDigits(16170 + i, 4));
        EXPECT_EQ(scanCodes(), want) << "step " << c.step;
        EXPECT_EQ(runMode, kDetailPoll);
        EXPECT_EQ(caption, "Run");
        EXPECT_EQ(sweep.ScanIndex, 0);
        for (const auto &call : line.calls) {
            EXPECT_EQ(call.length, 12);
            EXPECT_EQ(call.timeout, 250);
        }
        // The receiver is left on the last point, in user-frequency mode.
        EXPECT_TRUE(record.UserFreqMode);
        EXPECT_EQ(record.UserFreqCode, want.back());
    }
}

TEST_F(Steps, HaltAboveTheSquelchOnly)
{
    SpectrumSweep sweep(10, 100);
    steps.SP_Run_Click(sweep, 0);
    rfA = 30; // equal to the squelch level: no halt
    rfB = 0;
    steps.ScanFreq(sweep, 470.0, SweepMode::Halt, 0, gone);
    EXPECT_EQ(runMode, kSpectrum);
    // One above the squelch: point 1 is recorded as 31 and the sweep drops to kDetailPoll.
    rfA = 31;
    steps.ScanFreq(sweep, 470.0, SweepMode::Halt, 0, gone);
    EXPECT_EQ(runMode, kDetailPoll);
    EXPECT_EQ(sweep.ScanIndex, 2); // already on the next point
    EXPECT_EQ(sweep.Trace[1], 31);
    // A continuous sweep wraps and goes on.
    steps.SP_Run_Click(sweep, 0);
    // Run leaves the index where the halt put it, at 2; twelve scans over the 11 points 0..10 wrap
    // to 2 + 12 - 11 = 3.
    for (int i = 0; i < 12; ++i)
        steps.ScanFreq(sweep, 470.0, SweepMode::Continuous, 0, gone);
    EXPECT_EQ(runMode, kSpectrum);
    EXPECT_EQ(sweep.ScanIndex, 3);
}

TEST_F(Steps, SweepElapsedAddsOnlyAtStop)
{
    SpectrumSweep sweep(10, 100);
    steps.SP_Run_Click(sweep, 100.0f);
    auto p = steps.ScanFreq(sweep, 470.0, SweepMode::Continuous, 103.5f, gone);
    EXPECT_EQ(p->elapsed, "00:00:03:5");
    EXPECT_EQ(steps.SP_Run_Click(sweep, 104.0f), "Run"); // "Stop"
    // The stop at 104 adds 3.5, the time counted up to the last scan at 103.5, not the 4.0 up to
    // the click.
    EXPECT_DOUBLE_EQ(steps.SpAccum, 3.5);
    steps.SP_Run_Click(sweep, 200.0f);
    p = steps.ScanFreq(sweep, 470.0, SweepMode::Continuous, 201.0f, gone);
    // After Run at 200 the scan at 201 shows the kept 3.5 plus 1.
    EXPECT_EQ(p->elapsed, "00:00:04:5");
    steps.SP_Clear_Click(sweep);
    EXPECT_EQ(runMode, kDetailPoll);
    EXPECT_EQ(steps.SpAccum, 0);
}

TEST_F(Steps, RecorderSamplesReadOutsAndClear)
{
    steps.RF_Clear_Click(166);
    // The sample at 12.25 s after Run at 10 s shows 2.25 s, cut to "00:00:02:2".
    steps.RF_Run_Click(10.0f);
    EXPECT_EQ(runMode, kRecorder);
    rfA = 50;
    rfB = 66;
    auto r = steps.RFRecorder(357, 166, 160, 12.25f, gone);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->dbmA, "-76.7dBm");
    EXPECT_EQ(r->uvA, "50uV");
    EXPECT_EQ(r->dbmB, "-67.0dBm");
    EXPECT_EQ(r->uvB, "100uV");
    EXPECT_EQ(r->elapsed, "00:00:02:2");
    // The first sample only sets a starting point; the second is shown, drawn from x 0 to x 2.
    EXPECT_FALSE(r->sample.shown);
    EXPECT_EQ(r->sample.y1A, ChartY(50, 166, 160));
    r = steps.RFRecorder(357, 166, 160, 13.0f, gone);
    EXPECT_TRUE(r->sample.shown);
    EXPECT_EQ(r->sample.x0, 0);
    EXPECT_EQ(r->sample.x1, 2);
    // "Clear" while recording: recording stops and starts over.
    steps.RF_Clear_Click(166);
    EXPECT_EQ(runMode, kDetailPoll);
    EXPECT_EQ(steps.recorder.RecCurX, 0);
    EXPECT_EQ(FormatElapsed(steps.RfElapsed), "00:00:00:0");
    // The recorder's "Run" stops a sweep: the spectrum's button reads "Run".
    runMode = kSpectrum;
    steps.RF_Run_Click(0);
    EXPECT_EQ(steps.RunCaption(), "Run");
}

TEST(Marker, ReadOuts)
{
    // The marker's height comes from the same ChartY as the recorder's samples, and 470.3 prints
    // with three decimals.
    const struct {
        int level;
        const char *dbm, *uv;
    } cases[] = {{33, "-87.0dBm", "10uV"}, {39, "-83.4dBm", "24uV"}, {50, "-76.7dBm", "53uV"},
                 {66, "-67.0dBm", "100uV"}, {99, "-47.0dBm", "964uV"}};
    for (const auto &c : cases) {
        const MarkerReadout m = ShowMarker(c.level, 470.3, 166, 160);
        EXPECT_EQ(m.dbm, c.dbm) << c.level;
        EXPECT_EQ(m.uv, c.uv) << c.level;
        EXPECT_EQ(m.freq, "470.300MHz");
        EXPECT_EQ(m.MarkerY, ChartY(c.level, 166, 160));
    }
}
