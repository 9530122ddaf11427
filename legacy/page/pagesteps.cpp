/*
 * Runs one step of each run mode (status poll, recorder sample, spectrum point) and the buttons
 * that switch m_runMode, a reference to the run mode the loop reads. Each polling step passes its
 * status through takeLevels, then showMeters. A silent receiver fills `silent` and drops to
 * kMainPoll instead of returning values. Elapsed times are a start clock plus accumulated time,
 * saved on stop and zeroed on clear.
 */
#include "legacy/page/pagesteps.h"

#include "legacy/page/pagenumbers.h"

#include <algorithm>

namespace kvtpage {

std::string NoResponseText(const PageRecord &record)
{
    return record.Name + " no response!, address= " + std::to_string(record.Address) + "\r\n";
}

void PageSteps::takeLevels(const StatusFields &s)
{
    Deviation = s.Deviation;
    // Both antenna levels go through the level table, so every meter below works on levels, not
    // raw indices.
    LevelA = m_levelOf(s.IndexA);
    LevelB = m_levelOf(s.IndexB);
    BatteryRaw = s.BatteryRaw;
}

PageSteps::Meters PageSteps::showMeters()
{
    Meters m;
    // The battery reading takes the stronger antenna's level; the lamps and the drop counter take
    // both levels.
    LevelMax = std::max(LevelA, LevelB);
    m.battery = battery.Reading(LevelMax, SquelchLevel, BatteryRaw);
    m.lamps = Lamps(LevelA, LevelB, SquelchLevel);
    drops.Reading(LevelA, LevelB, SquelchLevel);
    m.deviation = DeviationOf(Deviation);
    return m;
}

std::optional<PageSteps::Meters> PageSteps::ReadOneAD(std::optional<Silent> &silent)
{
    const auto s = m_ex.Poll();
    if (!s) {
        silent = Silent {NoResponseText(m_record)};
        m_runMode = kMainPoll;
        return std::nullopt;
    }
    takeLevels(*s);
    return showMeters();
}

std::optional<PageSteps::RecorderSample> PageSteps::RFRecorder(int width, int chartBottom, int chartHeight, float clock,
                                                                std::optional<Silent> &silent)
{
    const auto meters = ReadOneAD(silent);
    if (!meters)
        return std::nullopt;
    RecorderSample r;
    r.meters = *meters;
    r.dbmA = DbmText(LevelA);
    r.uvA = MicroVoltText(RecorderMicroVolt(LevelA));
    r.dbmB = DbmText(LevelB);
    r.uvB = MicroVoltText(RecorderMicroVolt(LevelB));
    r.sample = recorder.Step(width, ChartY(LevelA, chartBottom, chartHeight), ChartY(LevelB, chartBottom, chartHeight));
    // Time since the last Run is added to what earlier runs accumulated, so Stop followed by Run
    // continues the count.
    RfElapsed = static_cast<float>(RfAccum + ElapsedSince(RfStart, ClockTenths(clock)));
    r.elapsed = FormatElapsed(RfElapsed);
    return r;
}

std::optional<PageSteps::ScanPoint> PageSteps::ScanFreq(SpectrumSweep &sweep, double bandStartMHz, SweepMode mode,
                                                        float clock, std::optional<Silent> &silent)
{
    // Point i lies i * 0.025 MHz above the band start: index 40 from 470.000 is 471.000.
    const double f = SpectrumSweep::PointMHz(bandStartMHz, sweep.ScanIndex);
    const auto s = m_ex.ScanStep(ComputeNA(f));
    if (!s) {
        silent = Silent {NoResponseText(m_record)};
        m_runMode = kMainPoll;
        return std::nullopt;
    }
    takeLevels(*s);
    ScanPoint p;
    p.MHz = f;
    p.meters = showMeters();
    LevelMax = std::max(LevelA, LevelB);
    // Recorded before Advance, so the level lands on the point just measured.
    sweep.Record(LevelMax);
    SpElapsed = SpAccum + ElapsedSince(SpStart, ClockTenths(clock));
    p.elapsed = FormatElapsed(static_cast<float>(SpElapsed));
    // Either stop returns the loop to kDetailPoll, so it polls the meters instead of scanning.
    if (mode == SweepMode::Single && sweep.LastOfPass())
        m_runMode = kDetailPoll;
    if (mode == SweepMode::Halt && SpectrumSweep::Halts(LevelMax, SquelchLevel))
        m_runMode = kDetailPoll;
    // Read after the stop checks, so the caption turns back to "Run" when the sweep stopped
    // itself.
    p.runCaption = RunCaption();
    sweep.Advance();
    return p;
}

std::string PageSteps::SP_Run_Click(SpectrumSweep &sweep, float clock)
{
    // Both Run and Stop make the peak order stale, so the next Peak sorts again.
    sweep.Invalidate();
    if (m_runMode != kSpectrum) {
        m_runMode = kSpectrum;
        SpStart = ClockTenths(clock);
    } else {
        m_runMode = kDetailPoll;
        // Saving the elapsed time lets the next Run continue from it.
        SpAccum = SpElapsed;
    }
    return RunCaption();
}

void PageSteps::SP_Clear_Click(SpectrumSweep &sweep)
{
    m_runMode = kDetailPoll;
    sweep.Clear();
    SpStart = SpElapsed = SpAccum = 0;
}

void PageSteps::RF_Run_Click(float clock)
{
    m_runMode = kRecorder;
    RfStart = ClockTenths(clock);
}

void PageSteps::RF_Stop_Click()
{
    m_runMode = kDetailPoll;
    // RfAccum holds the total of the runs so far for the next RF_Run_Click.
    RfAccum = RfElapsed;
}

void PageSteps::RF_Clear_Click(int chartBottom)
{
    m_runMode = kDetailPoll;
    recorder.Clear(chartBottom);
    RfStart = RfAccum = 0;
    RfElapsed = 0;
}

MarkerReadout ShowMarker(int levelMax, double pointMHz, int chartBottom, int chartHeight)
{
    MarkerReadout m;
    // Uses the same ChartY scale as the trace, so the marker sits on the drawn curve.
    m.MarkerY = ChartY(levelMax, chartBottom, chartHeight);
    m.freq = FormatMHz(pointMHz) + "MHz";
    m.dbm = DbmText(levelMax);
    m.uv = MicroVoltText(MarkerMicroVolt(levelMax));
    return m;
}

} // namespace kvtpage
