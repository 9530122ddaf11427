#pragma once
#include "legacy/page/meters.h"
#include "legacy/page/pageexchanges.h"
#include "legacy/page/spectrum.h"

#include <functional>
#include <optional>
#include <string>

// The detail page's steps of the run-mode loop (live meters, spectrum point,
// recorder sample) and its run and clear buttons, without a window: each
// step does its exchange, updates the page values and says what to draw.
//
// A step whose receiver stays silent never closes the page itself: it sets
// run mode 1 and returns the message; the page shows it and closes once the
// step has returned to the loop.
namespace kvtpage {

// Run modes of the loop that the page moves between.
enum PageRunMode : int { kMainPoll = 1, kDetailPoll = 2, kSpectrum = 3, kRecorder = 4 };

enum class SweepMode { Single, Continuous, Halt };

// "MIC1   no response!, address= 7" + CR LF
std::string NoResponseText(const PageRecord &record);

class PageSteps {
public:
    // levelOf: the level table (index 0..255 to level 0..99); runMode: the
    // program's RunMode.
    PageSteps(PageExchanges &exchanges, const PageRecord &record, std::function<int(int)> levelOf, int &runMode)
        : m_ex(exchanges), m_record(record), m_levelOf(std::move(levelOf)), m_runMode(runMode)
    {
    }

    // --- page values ------------------------------------------------------
    int LevelA = 0, LevelB = 0, LevelMax = 0, Deviation = 0, BatteryRaw = 0;
    int SquelchLevel = 0;
    BatteryMeter battery;
    DropCounter drops;
    RecorderTrack recorder;
    double RfStart = 0, RfAccum = 0;
    float RfElapsed = 0;
    double SpStart = 0, SpAccum = 0, SpElapsed = 0;

    // What ShowMeters draws after a reading.
    struct Meters {
        AntennaLamps lamps;
        DeviationBar deviation;
        BatteryMeter::Shown battery;
    };

    // The threshold of a squelch setting (the record's, or the value a held
    // squelch button shows).
    void ShowSquelch(int squelch) { SquelchLevel = m_levelOf(SquelchIndex(squelch)); }

    // The receiver stayed silent: show `message`, then close the page.
    struct Silent {
        std::string message;
    };

    // Run mode 2: one status poll.
    std::optional<Meters> ReadOneAD(std::optional<Silent> &silent);

    // Run mode 4: the poll, then one recorder sample on a chart `width`
    // pixels wide; `clock` is the seconds since midnight.
    struct RecorderSample {
        Meters meters;
        RecorderTrack::Sample sample;
        std::string dbmA, uvA, dbmB, uvB, elapsed;
    };
    std::optional<RecorderSample> RFRecorder(int width, int chartBottom, int chartHeight, float clock,
                                             std::optional<Silent> &silent);

    // Run mode 3: one spectrum point.
    struct ScanPoint {
        Meters meters;
        double MHz = 0;       // the point measured: txtFreq, TV
        std::string elapsed;  // SP_Elapsed without its leading blank
        std::string runCaption;
    };
    std::optional<ScanPoint> ScanFreq(SpectrumSweep &sweep, double bandStartMHz, SweepMode mode, float clock,
                                      std::optional<Silent> &silent);

    // --- buttons -----------------------------------------------------------
    // "Run"/"Stop" of the spectrum; returns its new caption.
    std::string SP_Run_Click(SpectrumSweep &sweep, float clock);
    // "Clear" of the spectrum (also stops the recorder).
    void SP_Clear_Click(SpectrumSweep &sweep);
    void RF_Run_Click(float clock);
    void RF_Stop_Click();
    void RF_Clear_Click(int chartBottom);
    std::string RunCaption() const { return m_runMode == kSpectrum ? "Stop" : "Run"; }

private:
    Meters showMeters();
    void takeLevels(const StatusFields &s);

    PageExchanges &m_ex;
    const PageRecord &m_record;
    std::function<int(int)> m_levelOf;
    int &m_runMode;
};

// The marker's read-outs at a point.
struct MarkerReadout {
    int MarkerY = 0;
    std::string freq; // "470.300MHz"
    std::string dbm;  // "-87.0dBm"
    std::string uv;   // "10uV"
};
MarkerReadout ShowMarker(int levelMax, double pointMHz, int chartBottom, int chartHeight);

} // namespace kvtpage
