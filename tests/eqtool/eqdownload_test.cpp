// The equaliser download: single-precision design, fixed-point words,
// records, and the exchange with a simulated receiver on a pseudo-terminal.
#include "eqtool/download/eqdownload.h"

#include "eqtool/eqcore/eqmodel.h"
#include "eqtool/eqcore/exports.h"
#include "eqtool/eqcore/fitengine.h"
#include "platform/clock.h"
#include "platform/serialport.h"
#include "sim/simulator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using eqdownload::DownloadResult;
using eqdownload::SectionFloats;

struct Bank {
    SectionFloats fc {}, bw {}, gain {};
    Bank() { fc.fill(20.0f); }
    void set(int n, float f, float b, float g)
    {
        fc[static_cast<std::size_t>(n)] = f;
        bw[static_cast<std::size_t>(n)] = b;
        gain[static_cast<std::size_t>(n)] = g;
    }
};

// ---------------------------------------------------------------------------
// Records and words

TEST(EqDownloadRecords, StartUpBankGivesUnitB0AndZeroesInSectionOrder)
{
    const Bank bank; // every section flat
    const auto c = eqdownload::DesignDownloadCoefficients(bank.fc, bank.bw, bank.gain);
    const auto w = eqdownload::MakeDownloadWords(c, bank.fc, bank.bw, bank.gain);
    ASSERT_EQ(w.badSection, -1);
    std::vector<std::string> records;
    for (int i = 0; i < eqdownload::kSections; ++i)
        for (int k = 0; k < eqdownload::kPerSection; ++k)
            records.push_back(eqdownload::EqCoefficientCommand(12, 9, i * 5 + k,
                                                               w.words[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]));
    ASSERT_EQ(records.size(), 160u);
    EXPECT_EQ(records[0], "#12P90020000000\r");
    EXPECT_EQ(records[1], "#12P90100000000\r");
    EXPECT_EQ(records[4], "#12P90400000000\r");
    EXPECT_EQ(records[5], "#12P90520000000\r");
    EXPECT_EQ(records[159], "#12P99F00000000\r");
    for (const std::string &r : records)
        EXPECT_EQ(r.size(), 16u);
}

TEST(EqDownloadRecords, WordsAndFramesOfSingleValues)
{
    struct Case {
        float value;
        const char *word; // nullptr: does not fit
    };
    const Case cases[] = {
        {1.0f, "20000000"},
        {-0.5f, "F0000000"},
        {0.0f, "00000000"},
        {-4.0f, "80000000"},               // the lowest word
        {std::nextafter(4.0f, 0.0f), "7FFFFF80"}, // just below 4
        {-1.5f / 536870912.0f, "FFFFFFFF"}, // truncated toward zero: -1
        {1.75f / 536870912.0f, "00000001"},
        {4.0f, nullptr},
        {-4.5f, nullptr},
        {std::nanf(""), nullptr},
        {INFINITY, nullptr},
    };
    for (const Case &c : cases) {
        const auto w = eqdownload::EqCoefficient(c.value);
        if (!c.word) {
            EXPECT_FALSE(w.has_value()) << c.value;
            continue;
        }
        ASSERT_TRUE(w.has_value()) << c.value;
        EXPECT_EQ(eqdownload::EqCoefficientCommand(5, 9, 0x2A, *w), std::string("#05P92A") + c.word + "\r")
            << c.value;
    }
    EXPECT_EQ(eqdownload::ByteToHex(0x9F), "9F");
    EXPECT_EQ(eqdownload::ByteToHex(0x0a), "0A");
    EXPECT_EQ(eqdownload::ConnectCommand(5), "#05A1\r");
    EXPECT_EQ(eqdownload::ReleaseCommand(64), "#64A0\r");
}

// The last line of a group download: every slot that did not land whole is
// named with its reason, then the slots that were written; runs of three or
// more slots as ranges.
TEST(EqDownloadRecords, GroupStatusNamesEveryFailedSlot)
{
    using Outcome = DownloadResult::Outcome;
    auto result = [](Outcome o, int confirmed = 0, int badSection = -1) {
        DownloadResult r;
        r.address = 1;
        r.outcome = o;
        r.confirmed = confirmed;
        r.badSection = badSection;
        return r;
    };
    auto group = [&](std::vector<std::pair<int, DownloadResult>> odd) {
        std::vector<eqdownload::SlotResult> list;
        for (int s = 0; s < 10; ++s) {
            DownloadResult r = result(Outcome::Complete, 160);
            for (const auto &[slot, bad] : odd)
                if (slot == s)
                    r = bad;
            list.push_back({s, r});
        }
        return list;
    };
    std::vector<eqdownload::SlotResult> none;
    for (int s = 0; s < 10; ++s)
        none.push_back({s, result(Outcome::NoReceiver)});
    const struct {
        const char *what;
        std::vector<eqdownload::SlotResult> results;
        std::string status;
    } cases[] = {
        {"all written", group({}), "End of EQ Download.\n"},
        {"one refused", group({{3, result(Outcome::Refused, 0, 30)}}),
         "End of EQ Download: 1 of 10 slots FAILED: slot 3 refused, section 30 out of the receiver's range, "
         "nothing sent. Written: slots 0..2, 4..9.\n"},
        {"three kinds",
         group({{0, result(Outcome::Incomplete, 12)}, {5, result(Outcome::NoReceiver)},
                {9, result(Outcome::Refused, 0, 1)}}),
         "End of EQ Download: 3 of 10 slots FAILED: slot 0 INCOMPLETE, 12 of 160 records confirmed; slot 5 no "
         "receiver answered at address 1, nothing sent; slot 9 refused, section 1 out of the receiver's range, nothing sent. "
         "Written: slots 1..4, 6..8.\n"},
        {"nothing written", none,
         "End of EQ Download: 10 of 10 slots FAILED: slots 0..9 no receiver answered at address 1, nothing sent. "
         "No slot was written.\n"},
        {"same reason twice", group({{2, result(Outcome::NoReceiver)}, {4, result(Outcome::Incomplete, 7)},
                                     {6, result(Outcome::NoReceiver)}}),
         "End of EQ Download: 3 of 10 slots FAILED: slots 2, 6 no receiver answered at address 1, nothing sent; slot 4 "
         "INCOMPLETE, 7 of 160 records confirmed. Written: slots 0, 1, 3, 5, 7..9.\n"},
        {"one written",
         {{0, result(Outcome::Incomplete, 159)}, {1, result(Outcome::Complete, 160)}},
         "End of EQ Download: 1 of 2 slots FAILED: slot 0 INCOMPLETE, 159 of 160 records confirmed. Written: slot "
         "1.\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eqdownload::GroupDownloadStatus(c.results), c.status) << c.what;
}

// The download and the PIC file make their words with one check: a section
// whose coefficients leave the word's -4..4 is refused by both, named the
// same way, and never becomes a word that reads as another value. The
// manual rows' own limits reach it: row 5 at 6 kHz, Q 200 (a high shelf),
// gain 20 dB has b0 6.61 and b1 -10.58.
namespace {

struct Refusals {
    int downloadSection = -1;   // the download's refused section (-1: none)
    std::string download;       // its status text
    eqcore::GroupWordsResult pic;
};

// The bank's 32 sections sent by the download, and held in group slot 4
// (the other slots flat) for the PIC file.
Refusals RefusalsOf(const Bank &bank)
{
    Refusals out;
    const auto c = eqdownload::DesignDownloadCoefficients(bank.fc, bank.bw, bank.gain);
    const auto w = eqdownload::MakeDownloadWords(c, bank.fc, bank.bw, bank.gain);
    out.downloadSection = w.badSection;
    out.download = w.refusal;
    eqcore::ProjectGroup group;
    eqcore::ProjectData flat, slot;
    flat.fc.fill(1000);
    for (int n = 0; n < 32; ++n) {
        const auto i = static_cast<std::size_t>(n);
        slot.fc[i] = bank.fc[i];
        slot.bw[i] = bank.bw[i];
        slot.gain[i] = bank.gain[i];
    }
    for (int s = 0; s < eqcore::kGroupSlots; ++s)
        eqcore::SetGroupSlot(group, s, s == 4 ? slot : flat);
    group.groupWords[0][0][0] = 12345; // what the last PIC file left
    out.pic = eqcore::ComputeGroupWords(group);
    if (!out.pic.ok)
        EXPECT_EQ(group.groupWords[0][0][0], 12345) << "a refused group keeps its old words";
    return out;
}

} // namespace

TEST(EqDownloadRecords, TheDownloadAndThePicFileRefuseTheSameSections)
{
    struct Case {
        const char *what;
        float fc, bw, gain;
        bool refused;
    };
    const Case cases[] = {
        {"row 5 at the rows' limits: a 20 dB high shelf at 6 kHz", 6000, 22050, 20, true},
        {"a 20 dB high shelf at 10 kHz", 10000, 22050, 20, true},
        {"a 20 dB high shelf at 15 kHz (b0 3.11)", 15000, 22050, 20, false},
        {"an 18 dB high shelf at 10 kHz", 10000, 22050, 18, true},
        {"a 20 dB low shelf at 20 Hz", 20, 0, 20, false},
        {"a 20 dB cut, Q 200, at 20 kHz", 19942, 99.71f, -20, false},
        {"an 8 dB high shelf at 6 kHz", 6000, 22050, 8, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bank bank;
        bank.set(3, 1000, 500, 6); // an ordinary section before it
        bank.set(30, c.fc, c.bw, c.gain);
        const Refusals r = RefusalsOf(bank);
        if (!c.refused) {
            EXPECT_EQ(r.downloadSection, -1) << r.download;
            EXPECT_TRUE(r.pic.ok) << r.pic.refusal;
            continue;
        }
        EXPECT_EQ(r.downloadSection, 30);
        ASSERT_FALSE(r.pic.ok);
        EXPECT_EQ(r.pic.slot, 4);
        EXPECT_EQ(r.pic.section, 30);
        // The same words of the same text: the parameters, then b0 .. -a2
        // to four digits (the download's single precision agrees there).
        EXPECT_EQ(r.download, "EQ Download refused: " + r.pic.refusal + ". Nothing was sent.\n");
    }
    // The repro's values, as the status line shows them.
    Bank bank;
    bank.set(30, 6000, 22050, 20);
    const Refusals r = RefusalsOf(bank);
    EXPECT_EQ(r.pic.refusal.rfind("section 30 (fc 6000 Hz, bw 22050 Hz, gain 20 dB) does not fit the receiver's "
                                  "range -4..4: b0 6.61", 0), 0u) << r.pic.refusal;
    EXPECT_NE(r.pic.refusal.find(", b1 -10.58"), std::string::npos) << r.pic.refusal;
}

// A fit on a target that rises 26 dB from 4 to 20 kHz makes a high shelf
// beyond the word too: neither the download nor the PIC file takes it.
TEST(EqDownloadRecords, AFitBeyondTheWordIsRefusedByBoth)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("rising.dat")).toStdString();
    {
        FILE *f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Flat, then 26 dB more at 20 kHz than at 4 kHz, evenly over the octaves.
        for (const int hz : {20, 100, 1000, 2000, 4000, 5000, 6000, 8000, 10000, 12000, 14000, 16000, 18000, 20000}) {
            const double level = hz <= 4000 ? 0 : 26.0 * std::log(hz / 4000.0) / std::log(5.0);
            std::fprintf(f, "%d,%f\n", hz, level);
        }
        std::fclose(f);
    }
    eqcore::EqModel model;
    model.Reset();
    model.PresetEq();
    ASSERT_TRUE(model.LoadTargetCurve(path)) << model.statusText;
    eqcore::FitEngine fit(model, 2);
    model.fitSpeed = eqcore::FitSpeed::Fast;
    fit.runToEnd();
    Bank bank;
    for (int n = 0; n < 32; ++n)
        bank.set(n, static_cast<float>(model.bank[n].filterFc), static_cast<float>(model.bank[n].filterBw),
                 static_cast<float>(model.bank[n].filterGain));
    const Refusals r = RefusalsOf(bank);
    ASSERT_GE(r.downloadSection, 0) << "the fit stays within the word: the case shows nothing";
    ASSERT_FALSE(r.pic.ok);
    EXPECT_EQ(r.pic.section, r.downloadSection);
    EXPECT_EQ(r.download, "EQ Download refused: " + r.pic.refusal + ". Nothing was sent.\n");
}

// The microphone curves shipped beside the programs, as a new user tries
// them: any one as target, any other (or none) as source, a fit at either
// speed, and the fitted bank fits the receiver's fixed point, so it
// downloads without an edit.
class ShippedCurves : public ::testing::TestWithParam<eqcore::FitSpeed> {};

TEST_P(ShippedCurves, EveryPairLoadsFitsAndFitsTheReceiversRange)
{
    const std::string folder = LUMORIN_MIC_CURVES;
    const std::vector<std::string> names = {"mic-flat-reference", "mic-condenser", "mic-dynamic", "mic-lavalier"};
    std::vector<std::string> sources = names;
    sources.push_back(""); // a target alone
    for (const std::string &target : names) {
        for (const std::string &source : sources) {
            if (source == target)
                continue;
            SCOPED_TRACE(target + " <- " + (source.empty() ? "no source" : source));
            eqcore::EqModel model;
            model.Reset();
            model.PresetEq();
            ASSERT_TRUE(model.LoadTargetCurve(folder + "/" + target + ".dat")) << model.statusText;
            if (!source.empty()) {
                ASSERT_TRUE(model.LoadSourceCurve(folder + "/" + source + ".dat")) << model.statusText;
            }
            model.ApplyManualEq();
            // The largest difference left within the curves' own range,
            // 20 Hz..20 kHz (the fit does not look above 21 kHz).
            auto worst = [&] {
                double w = 0;
                for (int i = 0; model.grid[i] <= 20000; ++i)
                    w = std::max(w, std::fabs(model.residualCurve[static_cast<std::size_t>(i)]));
                return w;
            };
            const double before = worst();

            eqcore::FitEngine fit(model);
            model.fitSpeed = GetParam();
            fit.runToEnd();
            EXPECT_EQ(model.fitDisplay.progress, 100);
            const double after = worst();
            EXPECT_LT(after, before);
            EXPECT_LT(after, 1.5);
            SectionFloats fc {}, bw {}, gain {};
            for (int n = 0; n < 32; ++n) {
                fc[static_cast<std::size_t>(n)] = static_cast<float>(model.bank[n].filterFc);
                bw[static_cast<std::size_t>(n)] = static_cast<float>(model.bank[n].filterBw);
                gain[static_cast<std::size_t>(n)] = static_cast<float>(model.bank[n].filterGain);
            }
            const auto words =
                eqdownload::MakeDownloadWords(eqdownload::DesignDownloadCoefficients(fc, bw, gain), fc, bw, gain);
            EXPECT_EQ(words.badSection, -1) << words.refusal;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothSpeeds, ShippedCurves,
                         ::testing::Values(eqcore::FitSpeed::Normal, eqcore::FitSpeed::Fast),
                         [](const ::testing::TestParamInfo<eqcore::FitSpeed> &info) {
                             return std::string(info.param == eqcore::FitSpeed::Normal ? "Normal" : "Fast");
                         });

TEST(EqDownloadRecords, SinglePrecisionDesignFollowsTheDoubleDesign)
{
    struct Case {
        const char *what;
        float fc, bw, gain;
    };
    const Case cases[] = {
        {"peaking boost", 1000, 500, 6},
        {"peaking cut", 3150, 1200, -8.5f},
        {"narrow peak", 250, 20, 12},
        {"low shelf boost", 100, 0, 6},
        {"low shelf cut", 120, 0, -6},
        {"high shelf boost", 10000, 22050, 6},
        {"high shelf cut", 8000, 22050, -9},
    };
    for (const Case &c : cases) {
        const auto f = eqdownload::DesignDownloadSection(c.fc, c.bw, c.gain);
        const eqcore::Biquad d = eqcore::DesignEqFilter(c.fc, c.bw, c.gain);
        const double ref[5] = {d.numerator[0], d.numerator[1], d.numerator[2], -d.denominator[1], -d.denominator[2]};
        for (int k = 0; k < 5; ++k) {
            const auto word = eqdownload::EqCoefficient(f[static_cast<std::size_t>(k)]);
            ASSERT_TRUE(word.has_value()) << c.what;
            // Single precision carries about seven digits through a dozen
            // operations: a few units in the sixth digit of the value.
            const double tolerance = 536870912.0 * 2e-6 * std::max(1.0, std::fabs(ref[k]));
            EXPECT_NEAR(static_cast<double>(*word), std::trunc(536870912.0 * ref[k]), tolerance)
                << c.what << " coefficient " << k;
        }
    }
    // Gain 0 is a pass-through whatever the other two values are.
    const auto flat = eqdownload::DesignDownloadSection(5000, 22050, 0);
    EXPECT_EQ(flat[0], 1.0f);
    for (int k = 1; k < 5; ++k)
        EXPECT_EQ(flat[static_cast<std::size_t>(k)], 0.0f);
}

// ---------------------------------------------------------------------------
// The exchange

// The program's side of the line: every write and every byte read, time
// stamped by the port itself as it happens. The simulator stamps a command
// when its thread gets to read it, which a busy machine may hold up; a pause
// the program makes is judged from these stamps.
struct PortEvent {
    std::int64_t timeUs;
    bool write; // false: one byte read
    std::string bytes;
};

class TimedPort : public platform::SerialDevice {
public:
    TimedPort(std::mutex &mutex, std::vector<PortEvent> &events) : m_mutex(mutex), m_events(events) {}
    bool open(const std::string &comName) override { return m_port.open(comName); }
    bool configure(const platform::LineSettings &s) override { return m_port.configure(s); }
    void setReadTimeout(int ms) override { m_port.setReadTimeout(ms); }
    bool isOpen() const override { return m_port.isOpen(); }
    void close() override { m_port.close(); }
    bool purgeInput() override { return m_port.purgeInput(); }
    bool write(const std::string &bytes) override
    {
        const bool written = m_port.write(bytes);
        if (written)
            note(true, bytes);
        return written;
    }
    ReadResult readByte(char &out) override
    {
        const ReadResult r = m_port.readByte(out);
        if (r == ReadResult::Byte)
            note(false, std::string(1, out));
        return r;
    }
    void expectReply(int bytes) override { m_port.expectReply(bytes); }
    int lastErrorNumber() const override { return m_port.lastErrorNumber(); }
    std::string openFailure() const override { return m_port.openFailure(); }

private:
    void note(bool write, std::string bytes)
    {
        const std::int64_t now = platform::monotonicUs();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back({now, write, std::move(bytes)});
    }
    std::mutex &m_mutex;
    std::vector<PortEvent> &m_events;
    platform::SerialPort m_port;
};

struct Line {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<sim::Simulator>> sims;
    std::mutex mutex;
    std::vector<std::string> statuses;
    std::vector<PortEvent> portEvents;

    Line() { qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit()); }

    sim::Simulator &add(const std::string &comName, int m4bAddress)
    {
        sim::Bank bank;
        bank.add(sim::makeReceiver(sim::Family::M4b, m4bAddress, "2.03", "PASTOR"));
        auto s = std::make_unique<sim::Simulator>(std::move(bank));
        if (!s->start(dir.path().toStdString(), comName))
            throw std::runtime_error(s->error());
        sims.push_back(std::move(s));
        return *sims.back();
    }

    eqdownload::EqDownloader downloader()
    {
        return eqdownload::EqDownloader(
            [this](const std::string &t) {
                std::lock_guard<std::mutex> lock(mutex);
                statuses.push_back(t);
            },
            [this] { return std::make_unique<TimedPort>(mutex, portEvents); });
    }

    // When the program wrote the line that starts with `head` (its last
    // such write), and when it had read the last byte before it; -1 when
    // it never wrote it.
    struct Written {
        std::int64_t atUs = -1;
        std::int64_t lastReadUs = -1;
    };
    Written written(const std::string &head)
    {
        std::lock_guard<std::mutex> lock(mutex);
        Written w;
        std::int64_t lastRead = -1;
        for (const PortEvent &e : portEvents) {
            if (!e.write) {
                lastRead = e.timeUs;
            } else if (e.bytes.rfind(head, 0) == 0) {
                w.atUs = e.timeUs;
                w.lastReadUs = lastRead;
            }
        }
        return w;
    }

    bool sawStatus(const std::string &text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }

    static std::vector<sim::LogEntry> received(const sim::Simulator &s)
    {
        std::vector<sim::LogEntry> out;
        for (const auto &e : s.log())
            if (e.direction == sim::LogEntry::Direction::In)
                out.push_back(e);
        return out;
    }
};

// A bank with shelves and peaks in several sections.
Bank FittedBank()
{
    Bank b;
    b.set(0, 90, 0, 4.5f);
    b.set(1, 9000, 22050, -3);
    b.set(2, 1000, 500, 6);
    b.set(7, 3150, 900, -7.25f);
    b.set(26, 250, 60, 2);
    b.set(31, 15000, 4000, -12);
    return b;
}

TEST(EqDownloadExchange, WholeDownloadLandsInTheSlotWordForWord)
{
    Line line;
    sim::Simulator &rx = line.add("COM3", 12);
    const Bank bank = FittedBank();
    auto d = line.downloader();
    const DownloadResult r = d.DownloadEqToReceiver(12, 9, bank.fc, bank.bw, bank.gain);

    EXPECT_EQ(r.outcome, DownloadResult::Outcome::Complete);
    EXPECT_EQ(r.port, "COM3");
    EXPECT_EQ(r.confirmed, 160);
    EXPECT_EQ(line.statuses.back(), "End of EQ Download.\n");
    // The search: missing entries fail to open with "no such file".
    ASSERT_GE(line.statuses.size(), 7u);
    EXPECT_EQ(line.statuses[0], "Search COM0.\n");
    EXPECT_EQ(line.statuses[1], "CreateFile failed with error 2.\n");
    EXPECT_TRUE(line.sawStatus("Search COM3.\n"));
    EXPECT_TRUE(line.sawStatus("Serial port COM3 successfully reconfigured.\n"));
    EXPECT_FALSE(line.sawStatus("Search COM4.\n"));
    EXPECT_TRUE(line.sawStatus(" i  31   j   4 \n"));

    const auto words = eqdownload::MakeDownloadWords(
        eqdownload::DesignDownloadCoefficients(bank.fc, bank.bw, bank.gain), bank.fc, bank.bw, bank.gain);
    const auto stored = rx.receiver(12)->eqSlots.slot(9);
    for (int i = 0; i < 160; ++i)
        EXPECT_EQ(stored[static_cast<std::size_t>(i)], words.words[static_cast<std::size_t>(i / 5)][static_cast<std::size_t>(i % 5)])
            << "index " << i;

    // On the line: connect, 160 records in index order, release; the 3 s
    // pause before the first record and the 1 s pause before the release.
    const auto in = Line::received(rx);
    ASSERT_EQ(in.size(), 162u);
    EXPECT_EQ(in[0].bytes, "#12A1\r");
    for (int i = 0; i < 160; ++i)
        EXPECT_EQ(in[static_cast<std::size_t>(i) + 1].bytes.substr(0, 7), "#12P9" + eqdownload::ByteToHex(static_cast<unsigned char>(i)));
    EXPECT_EQ(in[161].bytes, "#12A0\r");
    // The receiver hears them at least that far apart: each command it hears
    // late answers late, and the pause only starts at the answer.
    EXPECT_GE(in[1].timeUs - in[0].timeUs, 3000 * 1000);
    EXPECT_GE(in[161].timeUs - in[160].timeUs, 1000 * 1000);
    // The program makes each pause from the answer it read, and not much
    // longer.
    const Line::Written first = line.written("#12P900"), release = line.written("#12A0\r");
    ASSERT_GE(first.lastReadUs, 0);
    ASSERT_GE(release.lastReadUs, 0);
    EXPECT_GE(first.atUs - first.lastReadUs, 3000 * 1000);
    EXPECT_LT(first.atUs - first.lastReadUs, 3300 * 1000);
    EXPECT_GE(release.atUs - release.lastReadUs, 1000 * 1000);
    EXPECT_LT(release.atUs - release.lastReadUs, 1300 * 1000);
}

TEST(EqDownloadExchange, OutOfRangeSectionIsRefusedBeforeAnythingIsSent)
{
    Line line;
    sim::Simulator &rx = line.add("COM3", 12);
    Bank bank = FittedBank();
    bank.set(1, 10000, 22050, 18); // a high-shelf boost beyond the fixed point
    auto d = line.downloader();
    const DownloadResult r = d.DownloadEqToReceiver(12, 9, bank.fc, bank.bw, bank.gain);
    EXPECT_EQ(r.outcome, DownloadResult::Outcome::Refused);
    ASSERT_EQ(line.statuses.size(), 1u);
    EXPECT_NE(line.statuses[0].find("refused: section 1 "), std::string::npos) << line.statuses[0];
    EXPECT_NE(line.statuses[0].find("b0 4.0"), std::string::npos) << line.statuses[0];
    platform::sleepMs(50);
    EXPECT_TRUE(Line::received(rx).empty());
}

TEST(EqDownloadExchange, MissingEchoStopsRecordsButStillReleases)
{
    Line line;
    sim::Simulator &rx = line.add("COM3", 12);
    rx.addFault(sim::Fault::eqEchoDropped(12, 37));
    const Bank bank = FittedBank();
    auto d = line.downloader();
    const DownloadResult r = d.DownloadEqToReceiver(12, 9, bank.fc, bank.bw, bank.gain);

    EXPECT_EQ(r.outcome, DownloadResult::Outcome::Incomplete);
    EXPECT_EQ(r.confirmed, 37);
    EXPECT_EQ(r.stoppedAt, 37);
    EXPECT_TRUE(line.sawStatus("Serial port Wait Too Long Before Client Reponse !!\n"));
    const std::string last = line.statuses.back();
    EXPECT_NE(last.find("37 of 160 records confirmed"), std::string::npos) << last;
    EXPECT_NE(last.find("record 37 "), std::string::npos) << last;
    EXPECT_NE(last.find("incomplete"), std::string::npos) << last;

    const auto in = Line::received(rx);
    ASSERT_EQ(in.size(), 1u + 38u + 1u); // connect, records 0..37, release
    EXPECT_EQ(in[38].bytes.substr(0, 7), "#12P925");
    EXPECT_EQ(in.back().bytes, "#12A0\r");
    // The echo wait gives up after 3 to 4 s, then the 1 s pause: judged
    // between the program's own writes, as nothing the receiver sends
    // starts the wait.
    const std::int64_t gap = line.written("#12A0\r").atUs - line.written("#12P925").atUs;
    EXPECT_GE(gap, 4000 * 1000);
    EXPECT_LT(gap, 5300 * 1000);
}

TEST(EqDownloadExchange, DifferingEchoByteIsReportedAndTheDownloadGoesOn)
{
    Line line;
    sim::Simulator &rx = line.add("COM3", 12);
    rx.addFault(sim::Fault::eqEchoCorrupted(12, 5, 9, 'X'));
    const Bank bank = FittedBank();
    auto d = line.downloader();
    const DownloadResult r = d.DownloadEqToReceiver(12, 9, bank.fc, bank.bw, bank.gain);

    EXPECT_EQ(r.outcome, DownloadResult::Outcome::Incomplete);
    EXPECT_EQ(r.confirmed, 159);
    EXPECT_EQ(r.firstMismatch, 5);
    // Record 5 is section 1's b0; its word's second hex digit came back as X.
    const std::string sent = Line::received(rx)[6].bytes;
    char expected[64];
    std::snprintf(expected, sizeof expected, "  Data Error  %x  %x \n", static_cast<unsigned char>(sent[8]), 'X');
    EXPECT_TRUE(line.sawStatus(expected)) << expected;
    EXPECT_NE(line.statuses.back().find("159 of 160"), std::string::npos) << line.statuses.back();
    EXPECT_NE(line.statuses.back().find("record 5 "), std::string::npos) << line.statuses.back();
    EXPECT_EQ(Line::received(rx).size(), 162u);
}

TEST(EqDownloadExchange, StrayBytesBeforeRepliesAreResynchronised)
{
    Line line;
    sim::Simulator &rx = line.add("COM3", 12);
    rx.addFault(sim::Fault::junkBefore(12, "\x7F?$1", "#A", 1));
    rx.addFault(sim::Fault::junkBefore(12, "zz\r#", "#P", 2));
    const Bank bank = FittedBank();
    auto d = line.downloader();
    const DownloadResult r = d.DownloadEqToReceiver(12, 9, bank.fc, bank.bw, bank.gain);
    EXPECT_EQ(r.outcome, DownloadResult::Outcome::Complete);
    EXPECT_EQ(r.confirmed, 160);
    EXPECT_EQ(line.statuses.back(), "End of EQ Download.\n");
}

// A busy PC may hold Lumorin up right after each write until the receiver
// has answered: every echo is still read and the download completes.
TEST(EqDownloadExchange, PauseAfterEveryWriteLosesNoEcho)
{
    struct Restore {
        ~Restore() { platform::SerialPort::setPauseAfterWriteMs(0); }
    } restore;
    platform::SerialPort::setPauseAfterWriteMs(8);
    Line line;
    sim::Simulator &rx = line.add("COM3", 12);
    const Bank bank = FittedBank();
    auto d = line.downloader();
    const DownloadResult r = d.DownloadEqToReceiver(12, 9, bank.fc, bank.bw, bank.gain);
    EXPECT_EQ(r.outcome, DownloadResult::Outcome::Complete);
    EXPECT_EQ(r.confirmed, 160);
    EXPECT_EQ(line.statuses.back(), "End of EQ Download.\n");
    EXPECT_EQ(Line::received(rx).size(), 162u);
}

TEST(EqDownloadExchange, LateConnectReplyIsATimeOutOnThatPort)
{
    Line line;
    sim::Simulator &rx = line.add("COM3", 12);
    rx.addFault(sim::Fault::late(12, 400, "#A", 1));
    const Bank bank;
    auto d = line.downloader();
    const DownloadResult r = d.DownloadEqToReceiver(12, 9, bank.fc, bank.bw, bank.gain);
    EXPECT_EQ(r.outcome, DownloadResult::Outcome::NoReceiver);
    EXPECT_TRUE(line.sawStatus("Wait Too Long !!\n"));
    EXPECT_EQ(line.statuses.back(), "Not Com Searched !!\n");
    platform::sleepMs(200);
    const auto in = Line::received(rx);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].bytes, "#12A1\r");
}

TEST(EqDownloadExchange, NoReceiverOnAnyPort)
{
    Line line;
    sim::Simulator &a = line.add("COM3", 7); // other receivers only
    sim::Simulator &b = line.add("COM19", 7);
    const Bank bank;
    auto d = line.downloader();
    const std::int64_t start = platform::monotonicMs();
    const DownloadResult r = d.DownloadEqToReceiver(12, 9, bank.fc, bank.bw, bank.gain);
    const std::int64_t took = platform::monotonicMs() - start;

    EXPECT_EQ(r.outcome, DownloadResult::Outcome::NoReceiver);
    EXPECT_EQ(line.statuses.back(), "Not Com Searched !!\n");
    EXPECT_TRUE(line.sawStatus("Serial port COM19 successfully reconfigured.\n"));
    for (sim::Simulator *s : {&a, &b}) {
        const auto in = Line::received(*s);
        ASSERT_EQ(in.size(), 1u);
        EXPECT_EQ(in[0].bytes, "#12A1\r");
    }
    // Two ports that open, each given up after 0.3 s; no pauses.
    EXPECT_GE(took, 600);
    EXPECT_LT(took, 3000);
    // Both ports were closed again: they open for somebody else.
    platform::SerialPort p;
    EXPECT_TRUE(p.open("COM3"));
}

} // namespace
