// The detail page's exchanges on a simulated legacy line: the bytes on the
// wire, what the receivers then hold, and what the page keeps.
#include "legacy/line/module1.h"
#include "legacy/line/receiverrecord.h"
#include "legacy/page/moduleline.h"
#include "legacy/page/pageexchanges.h"
#include "legacy/page/pagenumbers.h"
#include "legacy/page/pagesettings.h"
#include "legacy/page/pagesetup.h"
#include "legacy/page/pagesteps.h"
#include "sim/bank.h"
#include "sim/simulator.h"
#include "tests/legacy/simclock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kvtpage;

namespace {

// Receiver 07 on 740..770 MHz, group 2 channel 4 of 8 groups of 12, and a
// second receiver at 03; a carrier on the air at 742.000 MHz.
const char *kBank = R"(
[air]
carrier = 742.000 0x62 0x5A

[receiver 07]
family    = legacy
firmware  = 2.10
name      = MIC1
band      = 740.000 770.000
plan      = 8 12 740.125 1875 250
group     = 2
channel   = 4
squelch   = 99 20 0x10 1
rf_a      = 0x50
rf_b      = 0x48
battery   = 20
qor_ms    = 700

[receiver 03]
family    = legacy
firmware  = 2.10
name      = MIC2
band      = 740.000 770.000
plan      = 8 12 740.125 1875 250
)";

class PageOnTheLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());
        ASSERT_TRUE(simulator.start(dir.path().toStdString(), "COM3")) << simulator.error();
        kvt::ResetModule1();
        paced.pace();
        kvt::Module1 &m = kvt::module1();
        m.Retry = 0;
        m.CommPort = 3;
        m.MSComm1->setCommPort(3);
        ASSERT_TRUE(m.MSComm1->open());
        // The record as the scan fills it.
        std::string reply;
        ASSERT_TRUE(kvt::SendAndReceive("%07M\r", 41, reply, 100));
        record.Address = 7;
        record.Online = true;
        ASSERT_TRUE(kvt::ParseSettingsReply(reply, record));
        simulator.clearLog();
    }

    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        for (const auto &e : simulator.log())
            if (e.direction == sim::LogEntry::Direction::In)
                out.push_back(e.bytes);
        return out;
    }
    sim::Receiver rx(int address) const { return simulator.receiver(address).value(); }

    QTemporaryDir dir;
    sim::Simulator simulator {sim::Bank::fromText(kBank)};
    // Each exchange has one try: it times out on what the receiver does, not
    // on how late a busy machine lets the simulator answer.
    kvt::LinePacedBySimulator paced {simulator};
    kvt::ReceiverRecord record;
    std::string addrHex = "07";
    ModuleLine line;
    PageExchanges page {line, record, addrHex};
};

} // namespace

TEST_F(PageOnTheLine, SetUpFromTheScannedRecord)
{
    const PageSetup s = SetUpPage(record, 4);
    EXPECT_TRUE(s.messages.empty());
    EXPECT_EQ(s.txtGroup, "2");
    EXPECT_EQ(s.txtChannel, "4");
    EXPECT_EQ(s.txtBandStart, "740.000");
    EXPECT_EQ(s.txtBandStop, "770.000");
    EXPECT_EQ(s.limits.GroupLimit, 8);
    EXPECT_EQ(s.limits.ChannelLimit[1], 12);
    EXPECT_TRUE(sent().empty()); // opening sends nothing
}

TEST_F(PageOnTheLine, GroupChannelWrapsAndTheReceiverFollows)
{
    const PageSetup s = SetUpPage(record, 4);
    const GroupChannel gc = NextGroup(record.Group, record.Channel, s.limits, false);
    ASSERT_TRUE(page.GroupChannel(gc.Group, gc.Channel));
    EXPECT_EQ(record.Group, 1);
    EXPECT_EQ(rx(7).group, 1);
    EXPECT_EQ(rx(7).channel, 4);
    EXPECT_EQ(CodeKHz(record.FreqCode), 740125 + 3 * 1875);
    // Channel down from 1: the group's last channel, 12 ("C" on the wire).
    record.Channel = 1;
    ASSERT_TRUE(page.GroupChannel(1, NextChannel(1, s.limits.ChannelLimit[1], false)));
    EXPECT_EQ(sent().back(), "#07D1C\r");
    EXPECT_EQ(rx(7).channel, 12);
}

TEST_F(PageOnTheLine, FrequencyAtTheBandEndsAndBeyond)
{
    const PageSetup s = SetUpPage(record, 4);
    const auto up = StepFrequency("770.000", 1, true, s.txtBandStart, s.txtBandStop);
    ASSERT_TRUE(page.Tune(ComputeNA(*up)));
    EXPECT_EQ(sent().back(), "#07K" + ComputeNA(740.0) + "\r");
    EXPECT_TRUE(record.UserFreqMode);
    EXPECT_TRUE(rx(7).userFrequency);
    // A code the receiver refuses (outside its band) leaves the record.
    const std::string before = record.UserFreqCode;
    EXPECT_FALSE(page.Tune(ComputeNA(780.0)));
    EXPECT_EQ(record.UserFreqCode, before);
}

TEST_F(PageOnTheLine, SquelchMuteName)
{
    ASSERT_TRUE(page.Squelch(63));
    EXPECT_EQ(rx(7).squelchLevel, 63);
    EXPECT_EQ(record.Squelch, 63);
    ASSERT_TRUE(page.ToggleMute());
    EXPECT_TRUE(rx(7).muted);
    const auto name = NameFromBox("vox");
    ASSERT_TRUE(name.has_value());
    ASSERT_TRUE(page.Name(*name));
    EXPECT_EQ(rx(7).name, "VOX   ");
    EXPECT_EQ(sent(), (std::vector<std::string> {"#07F3F\r", "#07B1\r", "#07CVOX   \r"}));
}

TEST_F(PageOnTheLine, AddressTakenAndFree)
{
    // 3 is on the line but not in the table: the line's answer refuses it.
    const AddressEntry taken = EnterAddress("3", addrHex, {});
    ASSERT_EQ(taken.kind, AddressEntry::Ask);
    EXPECT_TRUE(page.AddressAnswers(taken.AddrHex));
    // 26 is free: the receiver moves and answers there.
    const AddressEntry free = EnterAddress("26", addrHex, {{3, true}});
    ASSERT_EQ(free.kind, AddressEntry::Ask);
    ASSERT_FALSE(page.AddressAnswers(free.AddrHex));
    ASSERT_TRUE(page.ChangeAddress(free.Address, free.AddrHex));
    EXPECT_EQ(record.Address, 26);
    EXPECT_EQ(addrHex, "1A");
    EXPECT_TRUE(simulator.receiver(26).has_value());
    EXPECT_EQ(sent(), (std::vector<std::string> {"%03L\r", "%1AL\r", "#07L1A\r", "%1AL\r"}));
}

TEST_F(PageOnTheLine, QorRunUntilTheReceiverAnswersAgain)
{
    // The receiver keeps silent until a connect attempt has gone
    // unanswered (seen at the run's next pass), however late a busy machine
    // lets the run make it; then it answers again.
    simulator.updateReceiver(7, [](sim::Receiver &r) { r.qorMs = 600000; });
    const auto connects = [this] {
        const auto s = sent();
        return std::count(s.begin(), s.end(), std::string("#07A1\r"));
    };
    QorRun::Hooks hooks {[](bool) {}, [] { return std::string("Detail Functions"); }, [](const std::string &) {},
                         [&] {
                             if (connects() >= 1)
                                 simulator.updateReceiver(7, [](sim::Receiver &r) { r.busyUntilMs = 0; });
                             return false;
                         }};
    bool running = false;
    QorRun run(line, hooks, running);
    EXPECT_EQ(run.Run(addrHex), QorRun::End::Complete);
    const auto s = sent();
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[0], "%07O\r");
    // Silent at first: more than one connect attempt, the last answered.
    EXPECT_GE(std::count(s.begin(), s.end(), std::string("#07A1\r")), 2);
    EXPECT_EQ(s.back(), "#07A1\r");
}

TEST_F(PageOnTheLine, ScanStepsReadTheCarrierTable)
{
    int runMode = kSpectrum;
    PageSteps steps(page, record, [](int i) { return kvt::module1().LevelTable[static_cast<size_t>(std::clamp(i, 0, 255))]; },
                    runMode);
    kvt::module1().LevelTable = kvt::BuildLevelTable();
    steps.ShowSquelch(record.Squelch);
    SpectrumSweep sweep(record.BandSteps, 400);
    sweep.SetStep(5);
    sweep.ScanIndex = 75; // 741.875 MHz
    std::optional<PageSteps::Silent> silent;
    std::vector<int> levels;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(steps.ScanFreq(sweep, 740.0, SweepMode::Continuous, 0, silent).has_value());
        levels.push_back(steps.LevelMax);
    }
    EXPECT_EQ(sent(), (std::vector<std::string> {"#07E" + ComputeNA(741.875) + "\r", "#07E" + ComputeNA(742.0) + "\r",
                                                 "#07E" + ComputeNA(742.125) + "\r"}));
    // The carrier at 742.000 stands out of the noise around it.
    EXPECT_EQ(levels[1], kvt::module1().LevelTable[0x62 + 5]);
    EXPECT_LT(levels[0], levels[1]);
    EXPECT_LT(levels[2], levels[1]);
    EXPECT_EQ(sweep.Trace[80], levels[1]);
    EXPECT_EQ(record.UserFreqCode, ComputeNA(742.125));
}
