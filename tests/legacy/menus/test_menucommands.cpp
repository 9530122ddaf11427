// The menu commands on a simulated legacy line: what each display mode puts
// on the wire and shows, the baud-rate change with its reopen, and a
// settings file saved from the table and loaded back into the receivers.
#include "legacy/line/preferences.h"
#include "legacy/line/scan.h"
#include "tests/legacy/menus/scanfixture.h"
#include "legacy/menus/menucommands.h"
#include "sim/bank.h"
#include "sim/simulator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

using namespace kvt;

namespace {

// Preferences go to a folder of the test's own, set before the store is
// first opened.
struct ConfigHome {
    QTemporaryDir dir;
    ConfigHome() { qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit()); }
};
const ConfigHome &configHome()
{
    static ConfigHome home;
    return home;
}

// A broadcast, or a try left without a reply, is written and waited out, so
// the program is done with it before the simulator's thread may have read
// it: what the line got and what the receivers made of it are waited for,
// generously, and so is a scan that a late reply cut short. True once
// `condition` holds.
bool WaitFor(const std::function<bool()> &condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Receivers on COM3 of a device folder of the test's own, scanned into the
// table the way Auto Detect does.
struct Bench {
    QTemporaryDir dir;
    sim::Simulator sim;
    // The tries time out on what the receivers do, not on how late a busy
    // machine lets the simulator answer.
    LinePacedBySimulator paced {sim};

    explicit Bench(std::initializer_list<int> addresses) : sim(bank(addresses))
    {
        configHome();
        qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());
        sim.setPacing(false);
        if (!sim.start(dir.path().toStdString(), "COM3"))
            throw std::runtime_error(sim.error());
        if (!ScanTestBank(sim, addresses, &paced))
            throw std::runtime_error("the scan did not find every receiver of the simulated bank");
    }

    static sim::Bank bank(std::initializer_list<int> addresses)
    {
        sim::Bank b;
        for (int a : addresses)
            b.add(sim::makeReceiver(sim::Family::Legacy, a, "2.10", "RX" + std::to_string(a)));
        return b;
    }

    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        for (const auto &e : sim.log())
            if (e.direction == sim::LogEntry::Direction::In)
                out.push_back(e.bytes);
        return out;
    }
    // What the program sent, once the simulator has read `count` frames.
    std::vector<std::string> sentOnceRead(std::size_t count) const
    {
        WaitFor([&] { return sent().size() >= count; });
        return sent();
    }
};

using Frames = std::vector<std::string>;

} // namespace

TEST(DisplayModeCommands, EachModeBroadcastsItsDigit)
{
    Bench bench({3});
    const struct {
        int mode;
        Frames frames;
    } cases[] = {
        {0, {"#00O0\r"}}, {1, {"#00O1\r"}}, {2, {"#00O2\r"}}, {3, {}}, {4, {"#00O4\r"}}, {5, {"#00O5\r"}},
    };
    for (const auto &c : cases) {
        bench.sim.clearLog();
        EXPECT_EQ(SendDisplayModeCommand(c.mode), !c.frames.empty()) << c.mode;
        EXPECT_EQ(bench.sentOnceRead(c.frames.size()), c.frames) << c.mode;
    }
    EXPECT_TRUE(WaitFor([&] { return bench.sim.receiver(3)->displayMode == 5; }));
    EXPECT_EQ(bench.sim.receiver(3)->displayMode, 5);
}

TEST(DisplayModeCommands, LabelsOfEveryMode)
{
    ReceiverRecord r;
    r.Address = 12;
    r.Name = "MIC 1 ";
    r.Group = 2;
    r.Channel = 5;
    r.FreqCode = "46FA";
    r.UserFreqCode = "4700";
    r.Squelch = 40;
    EXPECT_EQ(DisplayModeLabel(0, r), "GCH  2 - 5");
    EXPECT_EQ(DisplayModeLabel(1, r), "520.000MHz");
    EXPECT_EQ(DisplayModeLabel(2, r), "SQ  40");
    EXPECT_EQ(DisplayModeLabel(3, r), std::nullopt);
    EXPECT_EQ(DisplayModeLabel(4, r), "12 MIC 1 ");
    EXPECT_EQ(DisplayModeLabel(5, r), "12");
    r.UserFreqMode = true;
    EXPECT_EQ(DisplayModeLabel(0, r), "GCH  ****");
    EXPECT_EQ(DisplayModeLabel(1, r), "520.150MHz");
}

TEST(BaudRateCommands, ChangeGoesOutAtTheOldRateThenThePortFollows)
{
    Bench bench({1});
    int caption = 0;
    BaudChangeSteps ui;
    ui.keep = [&](int rate) { caption = rate; };
    EXPECT_EQ(ChangeLineBaudRate("9600", ui), BaudChangeResult::Changed);
    EXPECT_EQ(bench.sentOnceRead(1), Frames{"#00H17\r"});
    EXPECT_TRUE(WaitFor([&] { return bench.sim.baudRate() == 9600; }));
    EXPECT_EQ(bench.sim.baudRate(), 9600);
    EXPECT_EQ(caption, 9600);
    EXPECT_EQ(module1().Baudrate, 9600);
    EXPECT_EQ(module1().MSComm1->baudrate(), 9600);
    EXPECT_TRUE(module1().MSComm1->isOpen());
    EXPECT_EQ(preferences().read("MSComm", "Baudrate"), "9600");
    // The receivers still answer on the reopened port (asked again when a
    // busy machine made the reply later than the try).
    std::string reply;
    EXPECT_TRUE(WaitFor([&] { return SendAndReceive("%01M\r", 41, reply, 250); }));
}

TEST(BaudRateCommands, RefusedAnswersSendNothing)
{
    Bench bench({1});
    preferences().write("MSComm", "Baudrate", "115200");
    for (const std::optional<std::string> &answer :
         {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{"4800"},
          std::optional<std::string>{" 9600"}, std::optional<std::string>{"fast"}}) {
        BaudChangeSteps ui;
        ui.keep = [](int) { ADD_FAILURE() << "kept a rate"; };
        EXPECT_EQ(ChangeLineBaudRate(answer, ui), BaudChangeResult::Ignored);
    }
    EXPECT_TRUE(bench.sent().empty());
    EXPECT_EQ(bench.sim.baudRate(), 115200);
    EXPECT_EQ(module1().Baudrate, 115200);
    EXPECT_EQ(preferences().read("MSComm", "Baudrate"), "115200");
}

TEST(BaudRateCommands, PortThatWillNotReopenLeavesTheReceiversRateKept)
{
    Bench bench({1});
    const QString link = QDir(bench.dir.path()).filePath("COM3");
    const QString target = QFile::symLinkTarget(link);
    BaudChangeSteps ui;
    // The device vanishes between the command and the reopen.
    ui.keep = [&](int) { QFile::remove(link); };
    std::vector<std::string> asked;
    ui.tryAgain = [&](int rate, const std::string &error) {
        asked.push_back(std::to_string(rate) + ": " + error);
        if (asked.size() == 2)
            QFile::link(target, link); // back again: the second retry opens
        return true;
    };
    EXPECT_EQ(ChangeLineBaudRate("38400", ui), BaudChangeResult::Changed);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "38400: COM3 could not be opened at 38400 baud");
    EXPECT_EQ(bench.sentOnceRead(1), Frames{"#00H05\r"});
    EXPECT_TRUE(module1().MSComm1->isOpen());
    EXPECT_EQ(module1().MSComm1->baudrate(), 38400);

    // Given up: the port stays closed, and everything keeps the rate the
    // receivers now run at, so the next Auto Detect reaches them.
    bench.sim.clearLog();
    ui.keep = [&](int) { QFile::remove(link); };
    ui.tryAgain = [](int, const std::string &) { return false; };
    int leftAt = 0;
    ui.leftClosed = [&](int rate, const std::string &) { leftAt = rate; };
    EXPECT_EQ(ChangeLineBaudRate("57600", ui), BaudChangeResult::PortClosed);
    EXPECT_EQ(bench.sentOnceRead(1), Frames{"#00H03\r"});
    EXPECT_EQ(leftAt, 57600);
    EXPECT_FALSE(module1().MSComm1->isOpen());
    EXPECT_EQ(module1().Baudrate, 57600);
    EXPECT_EQ(preferences().read("MSComm", "Baudrate"), "57600");
    EXPECT_TRUE(WaitFor([&] { return bench.sim.baudRate() == 57600; }));
    EXPECT_EQ(bench.sim.baudRate(), 57600);

    // With the port closed a change cannot reach the receivers: nothing moves.
    QFile::link(target, link);
    int notSent = 0;
    ui.notSent = [&] { ++notSent; };
    EXPECT_EQ(ChangeLineBaudRate("9600", ui), BaudChangeResult::NotSent);
    EXPECT_EQ(notSent, 1);
    EXPECT_EQ(module1().Baudrate, 57600);

    // Auto Detect opens the port at the rate kept and finds the receivers.
    ScanHooks hooks;
    auto last = std::make_shared<int>(0);
    hooks.progress = [last](int a) { *last = a; };
    hooks.skipRequested = [last] { return *last >= 1; };
    // Each address gets one short try: on a busy machine a late reply misses
    // it, so the scan is made again until it finds the receiver.
    EXPECT_TRUE(WaitFor([&] { return AutoDetectReceivers(hooks); }));
    EXPECT_EQ(module1().MSComm1->baudrate(), 57600);
    EXPECT_EQ(module1().ReceiverCount, 1);
}

TEST(TvRegion, StoredAsText)
{
    configHome();
    ResetModule1();
    StoreTvType(3);
    EXPECT_EQ(module1().TvType, 3);
    EXPECT_EQ(preferences().read("Function", "TVtype"), "3");
}

TEST(SettingFileCommands, SaveThenLoadSendsOneCommandPerMatchingReceiver)
{
    Bench bench({3, 12});
    QTemporaryDir files;
    const std::string path = files.filePath("bank.kvt").toStdString();
    ASSERT_TRUE(SaveSettingFile(path, SettingRecords()).ok);
    std::string text;
    ASSERT_TRUE(ReadSettingFile(path, text).ok);
    EXPECT_EQ(text.substr(0, 2), "3,");
    EXPECT_NE(text.find("\r\n12,\"RX12  \","), std::string::npos);

    // A line for the receiver at 12 (its band starts at 606 MHz).
    const LoadPlan plan =
        PlanSettingLoad("12,\"MIC 1 \",2,5,\"5480\",\"5480\",40,0,#FALSE#,#TRUE#\r\n", FoundReceivers());
    ASSERT_TRUE(plan.accepted());
    std::vector<int> refreshed;
    const LoadOutcome outcome = ApplySettingLoad(plan, [&](int i) { refreshed.push_back(i); });
    EXPECT_EQ(outcome.applied, std::vector<int>{1});
    EXPECT_TRUE(outcome.unanswered.empty());
    EXPECT_EQ(refreshed, std::vector<int>{1});
    EXPECT_EQ(bench.sent(), Frames{"#0CMMIC 1 25548028002\r"});
    const ReceiverRecord &r = module1().ReceiverTable[1];
    EXPECT_EQ(r.Name, "MIC 1 ");
    EXPECT_EQ(r.Group, 2);
    EXPECT_EQ(r.Channel, 5);
    EXPECT_TRUE(r.Muted);
    EXPECT_EQ(r.Squelch, 40);
    const auto rx = bench.sim.receiver(12);
    EXPECT_EQ(rx->name, "MIC 1 ");
    EXPECT_EQ(rx->group, 2);
    EXPECT_TRUE(rx->muted);
    EXPECT_EQ(module1().ReceiverTable[0].Name, "RX3   "); // not in the file: unchanged
}

TEST(SettingFileCommands, RefusedFileSendsNothing)
{
    Bench bench({3});
    const LoadPlan plan = PlanSettingLoad("3,\"OK    \",1,1,\"0000\",\"0000\",10,0,#FALSE#,#FALSE#\r\n"
                                          "4,\"ELSE  \",1,1,\"0000\",\"0000\",10,0,#FALSE#,#FALSE#\r\n",
                                          FoundReceivers());
    ASSERT_FALSE(plan.accepted());
    EXPECT_TRUE(ApplySettingLoad(plan).applied.empty());
    EXPECT_TRUE(bench.sent().empty());
    EXPECT_EQ(module1().ReceiverTable[0].Name, "RX3   ");
}

TEST(SettingFileCommands, ReceiverThatDoesNotAnswerIsNamed)
{
    // The receiver at 12 is busy: the command goes out once per try, and the
    // record and panel take the file's values all the same.
    Bench bench({3, 12});
    const LoadPlan plan = PlanSettingLoad("3,\"OK    \",1,1,\"5480\",\"5480\",10,0,#FALSE#,#FALSE#\r\n"
                                          "12,\"MIC 1 \",2,5,\"5480\",\"5480\",40,0,#FALSE#,#TRUE#\r\n",
                                          FoundReceivers());
    ASSERT_TRUE(plan.accepted()) << plan.refused.front().reason;
    module1().Retry = 2;
    ASSERT_TRUE(bench.sim.makeBusy(12, 60000));
    const LoadOutcome outcome = ApplySettingLoad(plan);
    EXPECT_EQ(outcome.applied, (std::vector<int>{0, 1}));
    EXPECT_EQ(outcome.unanswered, std::vector<int>{12});
    EXPECT_EQ(bench.sentOnceRead(4), (Frames{"#03MOK    1154800A000\r", "#0CMMIC 1 25548028002\r",
                                    "#0CMMIC 1 25548028002\r", "#0CMMIC 1 25548028002\r"}));
    EXPECT_EQ(module1().ReceiverTable[1].FreqCode, "5480");
    EXPECT_TRUE(module1().ReceiverTable[1].Muted);
}
