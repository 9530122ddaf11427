// The scan, the re-activation and the poll on a simulated legacy line.
#include "legacy/line/module1.h"
#include "legacy/line/polling.h"
#include "legacy/line/scan.h"
#include "sim/bank.h"
#include "platform/serialport.h"
#include "sim/simulator.h"
#include "tests/legacy/scripteddevice.h"
#include "tests/legacy/simclock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <chrono>

using namespace kvt;

namespace {

sim::Bank legacyBank(std::initializer_list<int> addresses)
{
    sim::Bank bank;
    for (int a : addresses)
        bank.add(sim::makeReceiver(sim::Family::Legacy, a, "2.10", "RX" + std::to_string(a)));
    return bank;
}

struct SimLegacyLine {
    QTemporaryDir dir;
    sim::Simulator sim;
    // The tries time out on what the receivers do, not on how late a busy
    // machine lets the simulator answer.
    LinePacedBySimulator paced {sim};
    explicit SimLegacyLine(sim::Bank bank, const std::string &com = "COM3") : sim(std::move(bank))
    {
        qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());
        if (!sim.start(dir.path().toStdString(), com))
            throw std::runtime_error(sim.error());
        ResetModule1();
        paced.pace();
        Module1 &m = module1();
        m.PanelCount = MaxPanels;
        m.ReceiverTable.assign(MaxPanels, ReceiverRecord {});
        m.CommPort = com.back() - '0';
        m.PortAvailable[static_cast<size_t>(m.CommPort)] = true;
    }
    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        for (const auto &e : sim.log())
            if (e.direction == sim::LogEntry::Direction::In)
                out.push_back(e.bytes);
        return out;
    }
};

ScanHooks skipAfter(int lastAddress, std::vector<int> *progress = nullptr)
{
    ScanHooks h;
    auto last = std::make_shared<int>(0);
    h.progress = [last, progress](int a) {
        *last = a;
        if (progress)
            progress->push_back(a);
    };
    h.skipRequested = [last, lastAddress] { return *last >= lastAddress; };
    return h;
}

} // namespace

TEST(Scan, AnsweredAddressesTakeOneTrySilentOnesAllTries)
{
    SimLegacyLine line(legacyBank({1, 3}));
    module1().Retry = 1;
    int saved = 0;
    ScanHooks hooks = skipAfter(4);
    hooks.saveCommPort = [&](int p) { saved = p; };
    ASSERT_TRUE(AutoDetectReceivers(hooks));
    EXPECT_EQ(line.sent(), std::vector<std::string>({"#00A1\r", "#00A1\r", "#00A1\r", "%01M\r", "%02M\r", "%02M\r",
                                                     "%03M\r", "%04M\r", "%04M\r"}));
    EXPECT_EQ(module1().ReceiverCount, 2);
    EXPECT_EQ(module1().RunMode, RunMainPoll);
    EXPECT_EQ(saved, 3);
}

TEST(Scan, ReceiversFillTheTableInAddressOrder)
{
    sim::Bank bank = legacyBank({3, 10, 40});
    bank.find(10)->channel = 16;
    bank.find(10)->frequency = bank.find(10)->channelCode(1, 16);
    bank.find(10)->txFrequency = bank.find(10)->frequency;
    bank.find(40)->muted = true;
    SimLegacyLine line(std::move(bank));
    module1().Retry = 0;
    std::vector<int> progress;
    ScanHooks hooks = skipAfter(65, &progress);
    module1().ReceiverTable[5].Online = true; // left over from an earlier scan
    ASSERT_TRUE(AutoDetectReceivers(hooks));
    const Module1 &m = module1();
    ASSERT_EQ(m.ReceiverCount, 3);
    EXPECT_EQ(m.ReceiverTable[0].Address, 3);
    EXPECT_EQ(m.ReceiverTable[1].Address, 10);
    EXPECT_EQ(m.ReceiverTable[2].Address, 40);
    EXPECT_EQ(m.ReceiverTable[0].Name, "RX3   ");
    EXPECT_EQ(m.ReceiverTable[1].Channel, 16);
    EXPECT_TRUE(m.ReceiverTable[2].Muted);
    EXPECT_EQ(m.ReceiverTable[2].Squelch, 20);
    for (int i = 3; i < MaxPanels; ++i)
        EXPECT_FALSE(m.ReceiverTable[static_cast<size_t>(i)].Online) << i;
    EXPECT_EQ(progress.size(), 64u);
    EXPECT_EQ(ScanProgressText(1), " 1%");
    EXPECT_EQ(ScanProgressText(32), " 50%");
    EXPECT_EQ(ScanProgressText(64), " 100%");
    EXPECT_EQ(ScanPortText(2), "Checking Connected Receivers --> COM2");
}

TEST(Scan, NothingOnTheStoredPortScansTheOtherPresentPorts)
{
    // A scripted line: only COM7 has a receiver (at address 2).
    auto *dev = new ScriptedDevice;
    std::vector<std::string> opened;
    struct PortDevice : ScriptedDevice {
        std::vector<std::string> *log;
        std::string port;
        bool open(const std::string &name) override
        {
            log->push_back(name);
            port = name;
            return opened = true;
        }
    };
    delete dev;
    auto *pd = new PortDevice;
    pd->log = &opened;
    pd->answer = [pd](const std::string &cmd) -> std::string {
        if (pd->port == "COM7" && cmd == "%02M\r")
            return "$02" "LEAD 1" "24" "695F" "14" "00" "8CCCCCCCC000" "695A" "04B0" "0" "\r";
        return {};
    };
    ResetModule1(std::unique_ptr<platform::SerialDevice>(pd));
    Module1 &m = module1();
    m.PanelCount = MaxPanels;
    m.ReceiverTable.assign(MaxPanels, ReceiverRecord {});
    m.Retry = 0;
    m.CommPort = 1;
    for (int n : {1, 3, 7})
        m.PortAvailable[static_cast<size_t>(n)] = true;
    int saved = 0;
    ScanHooks hooks = skipAfter(3);
    hooks.saveCommPort = [&](int p) { saved = p; };
    EXPECT_TRUE(AutoDetectReceivers(hooks));
    EXPECT_EQ(opened, std::vector<std::string>({"COM1", "COM3", "COM7"}));
    EXPECT_EQ(m.CommPort, 7);
    EXPECT_EQ(saved, 7);
    EXPECT_EQ(m.ReceiverCount, 1);

    // Nothing anywhere: the last port tried stays open, RunMode 0.
    pd->answer = [](const std::string &) { return std::string(); };
    opened.clear();
    m.MSComm1->close();
    m.CommPort = 1;
    EXPECT_FALSE(AutoDetectReceivers(hooks));
    EXPECT_EQ(opened, std::vector<std::string>({"COM1", "COM3", "COM7"}));
    EXPECT_TRUE(m.MSComm1->isOpen());
    EXPECT_EQ(m.RunMode, RunIdle);
}

TEST(Poll, SilentReceiverGoesOfflineAndComesBackByReactivation)
{
    SimLegacyLine line(legacyBank({1, 3}));
    module1().Retry = 1;
    ScanHooks hooks = skipAfter(3);
    ASSERT_TRUE(AutoDetectReceivers(hooks));
    const int fault = line.sim.addFault(sim::Fault::silent(1));
    std::vector<int> offline;
    int events = 0;
    PollHooks poll;
    poll.wentOffline = [&](int i) { offline.push_back(i); };
    poll.processEvents = [&] { ++events; };
    line.sim.clearLog();
    auto replies = PollAllReceivers(poll);
    EXPECT_EQ(offline, std::vector<int>({0}));
    EXPECT_EQ(events, 2);
    EXPECT_TRUE(replies[0].empty());
    EXPECT_EQ(replies[1].size(), 12u);
    EXPECT_EQ(line.sent(), std::vector<std::string>({"%01N\r", "%01N\r", "%03N\r"}));

    // Offline receivers are not polled again.
    line.sim.clearLog();
    PollAllReceivers(poll);
    EXPECT_EQ(line.sent(), std::vector<std::string>({"%03N\r"}));

    // Re-activation: three connects, the settings query, identity, version.
    line.sim.removeFault(fault);
    line.sim.clearLog();
    EXPECT_TRUE(ReactivateReceiver(0));
    EXPECT_EQ(line.sent(), std::vector<std::string>({"#01A1\r", "#01A1\r", "#01A1\r", "%01M\r", "%01A\r", "%01B\r"}));
    EXPECT_TRUE(module1().ReceiverTable[0].Online);
    EXPECT_EQ(module1().ReceiverTable[0].Identity, "QOR-K9");
    EXPECT_EQ(module1().ReceiverTable[0].Version, "2.10");
}

TEST(Poll, GarbledStatusRepliesAreNoAnswer)
{
    SimLegacyLine line(legacyBank({1}));
    module1().Retry = 1;
    ScanHooks hooks = skipAfter(1);
    ASSERT_TRUE(AutoDetectReceivers(hooks));
    PollHooks poll;
    const struct {
        const char *what;
        sim::Fault fault;
    } cases[] = {
        {"cut", sim::Fault::truncated(1, "N")},
        {"non-hex", sim::Fault::nonHex(1, "N", -1, 6)},
    };
    for (const auto &c : cases) {
        module1().ReceiverTable[0].Online = true;
        const int id = line.sim.addFault(c.fault);
        auto replies = PollAllReceivers(poll);
        EXPECT_TRUE(replies[0].empty()) << c.what;
        EXPECT_FALSE(module1().ReceiverTable[0].Online) << c.what;
        line.sim.removeFault(id);
    }
    // Stray bytes in front of a whole reply are let go: the reply behind
    // them answers.
    module1().ReceiverTable[0].Online = true;
    const int junk = line.sim.addFault(sim::Fault::junkBefore(1, "\x7F?", "N"));
    EXPECT_FALSE(PollAllReceivers(poll)[0].empty());
    EXPECT_TRUE(module1().ReceiverTable[0].Online);
    line.sim.removeFault(junk);
    // A wrong address is tried again like any garbled reply.
    module1().ReceiverTable[0].Online = true;
    line.sim.addFault(sim::Fault::wrongAddressed(1, 2, "N"));
    line.sim.clearLog();
    PollAllReceivers(poll);
    EXPECT_EQ(line.sent(), std::vector<std::string>({"%01N\r", "%01N\r"}));
    EXPECT_FALSE(module1().ReceiverTable[0].Online);
}

TEST(Poll, LateRepliesOfOneReceiverLeaveTheOthersOnline)
{
    // The receiver at 05 answers four seconds late: its replies land in the
    // middle of the polls of the others, which must stay online. The lateness
    // is counted on the wall clock while the tries time out on the line's
    // clock, which a starved simulator holds back; four seconds keep a late
    // reply from reaching one of 05's own later tries (that would answer it)
    // however busy the machine.
    SimLegacyLine line(legacyBank({5, 7, 9}));
    module1().Retry = 2;
    ScanHooks hooks = skipAfter(9);
    ASSERT_TRUE(AutoDetectReceivers(hooks));
    line.sim.addFault(sim::Fault::late(5, 4000, "N"));
    PollHooks poll;
    std::vector<int> offline;
    poll.wentOffline = [&](int i) { offline.push_back(i); };
    // Passes go on until every poll of 05 has had its late reply, so that
    // all of them came in the middle of the others' polls, and the others
    // were answered in more than three passes; two minutes at most, however
    // slowly a busy machine lets them go.
    const auto lateRepliesOut = [&line] {
        int polls = 0, replies = 0;
        for (const auto &e : line.sim.log()) {
            polls += e.direction == sim::LogEntry::Direction::In && e.bytes == "%05N\r";
            replies += e.direction == sim::LogEntry::Direction::Out && e.bytes.compare(0, 3, "$05") == 0;
        }
        return polls > 0 && replies == polls;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int answered = 0;
    while (!(answered > 3 && lateRepliesOut()) && std::chrono::steady_clock::now() < giveUp) {
        const auto replies = PollAllReceivers(poll);
        answered += !replies[1].empty() && !replies[2].empty();
    }
    EXPECT_TRUE(lateRepliesOut());
    EXPECT_EQ(offline, std::vector<int>{0});
    EXPECT_TRUE(module1().ReceiverTable[1].Online);
    EXPECT_TRUE(module1().ReceiverTable[2].Online);
    EXPECT_GT(answered, 3);
}

TEST(Poll, AHealthyNeighbourStaysOnlineNextToAChatteringReceiver)
{
    // The receiver at 03 keeps the line busy with junk for 600 ms after each
    // reply. The poll of 05 that follows meets the junk in two tries; its
    // answer comes once the line is free, within the third.
    SimLegacyLine line(legacyBank({3, 5}));
    module1().Retry = 2;
    ScanHooks hooks = skipAfter(5);
    ASSERT_TRUE(AutoDetectReceivers(hooks));
    line.sim.addFault(sim::Fault::chatter(3, 600, "N"));
    PollHooks poll;
    std::vector<int> offline;
    poll.wentOffline = [&](int i) { offline.push_back(i); };
    for (int pass = 0; pass < 3; ++pass) {
        const auto replies = PollAllReceivers(poll);
        EXPECT_FALSE(replies[1].empty()) << "pass " << pass;
    }
    EXPECT_EQ(std::count(offline.begin(), offline.end(), 1), 0);
    EXPECT_TRUE(module1().ReceiverTable[1].Online);
}

TEST(Poll, HealthyNeighboursStayOnlineBesideAReceiverThatDribblesJunk)
{
    // After each of its replies the receiver at 03 lets out one junk byte
    // every 10 ms for 1.5 s, the line free between them: a byte that falls
    // due while 01's or 40's reply goes out comes right behind its CR. Each
    // of their replies is whole, so each poll is answered at its first try,
    // and nobody goes offline.
    SimLegacyLine line(legacyBank({1, 3, 64}));
    module1().Retry = 2;
    module1().MSComm1->setCommPort(module1().CommPort);
    ASSERT_TRUE(module1().MSComm1->open());
    const int addresses[] = {1, 3, 64};
    for (int i = 0; i < 3; ++i) {
        ReceiverRecord &r = module1().ReceiverTable[static_cast<size_t>(i)];
        r.Address = addresses[i];
        r.Online = true;
    }
    module1().ReceiverCount = 3;
    line.sim.addFault(sim::Fault::dribble(3, 1500, 10, "N"));
    PollHooks poll;
    std::vector<int> offline;
    poll.wentOffline = [&](int i) { offline.push_back(i); };
    constexpr int Passes = 150;
    int answered = 0;
    for (int pass = 0; pass < Passes && offline.empty(); ++pass) {
        const auto replies = PollAllReceivers(poll);
        for (const auto &r : replies)
            answered += r.size() == 12;
    }
    EXPECT_TRUE(offline.empty()) << "first offline: entry " << offline.front();
    EXPECT_EQ(answered, 3 * Passes);
    std::vector<std::string> once;
    for (int pass = 0; pass < Passes; ++pass)
        once.insert(once.end(), {"%01N\r", "%03N\r", "%40N\r"});
    EXPECT_EQ(line.sent(), once) << "a poll took more than one try";
    // The fault did what it is for: junk came right behind the replies of
    // the neighbours.
    int behind = 0;
    for (const auto &e : line.sim.log())
        behind += e.direction == sim::LogEntry::Direction::Out && e.bytes.size() == 13
            && e.bytes.compare(0, 3, "$03") != 0;
    EXPECT_GT(behind, 0);
}

TEST(Poll, BurstsOfInterferenceAfterOneReceiverTakeNobodyOffline)
{
    // After each reply of 03 the line carries a dense burst, a junk byte
    // every millisecond for 30 ms, landing inside the replies of the
    // receivers polled next. Each such reply costs a try; the retry waits
    // for the burst to end and is answered. Polled until twenty replies
    // were hit, nobody goes offline.
    SimLegacyLine line(legacyBank({1, 3, 4, 64}));
    module1().Retry = 2;
    module1().MSComm1->setCommPort(module1().CommPort);
    ASSERT_TRUE(module1().MSComm1->open());
    const int addresses[] = {1, 3, 4, 64};
    for (int i = 0; i < 4; ++i) {
        ReceiverRecord &r = module1().ReceiverTable[static_cast<size_t>(i)];
        r.Address = addresses[i];
        r.Online = true;
    }
    module1().ReceiverCount = 4;
    line.sim.addFault(sim::Fault::burst(3, 30, 1, "N"));
    PollHooks poll;
    std::vector<int> offline;
    poll.wentOffline = [&](int i) { offline.push_back(i); };
    // Replies of the others with junk inside (a status reply is "$", hex
    // digits and CR: the rest is junk).
    const auto hit = [&] {
        int n = 0;
        for (const auto &e : line.sim.log()) {
            if (e.direction != sim::LogEntry::Direction::Out || e.note.find("burst byte inside") == std::string::npos)
                continue;
            std::string reply;
            std::copy_if(e.bytes.begin(), e.bytes.end(), std::back_inserter(reply),
                         [](char c) { return c == '$' || c == '\r' || std::isxdigit(static_cast<unsigned char>(c)); });
            n += reply.compare(0, 3, "$03") != 0;
        }
        return n;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int passes = 0;
    while (hit() < 20 && offline.empty() && std::chrono::steady_clock::now() < end) {
        PollAllReceivers(poll);
        ++passes;
    }
    EXPECT_GE(hit(), 20) << "the bursts hardly hit a reply in " << passes << " passes";
    EXPECT_TRUE(offline.empty()) << "entry " << offline.front() << " went offline after " << passes << " passes";
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(module1().ReceiverTable[static_cast<size_t>(i)].Online) << addresses[i];
}

TEST(Scan, FindsAReceiverWhoseNameHoldsACr)
{
    // 03's name was set to "AB", CR, "CDE" by other means: its settings
    // reply is whole at its length, and the scan and the re-activation take
    // it. (A starved simulator may miss a time-out now and then: scanned
    // again until both receivers are there; before, 03 was never taken.)
    sim::Bank bank = legacyBank({2, 3});
    bank.find(3)->name = "AB\rCDE";
    SimLegacyLine line(std::move(bank));
    module1().Retry = 2;
    for (int scan = 0; scan < 10 && module1().ReceiverCount < 2; ++scan) {
        ScanHooks hooks = skipAfter(4);
        AutoDetectReceivers(hooks);
    }
    ASSERT_EQ(module1().ReceiverCount, 2);
    EXPECT_EQ(module1().ReceiverTable[1].Address, 3);
    EXPECT_EQ(module1().ReceiverTable[1].Name, "AB\rCDE");

    module1().ReceiverTable[1].Online = false;
    module1().ReceiverTable[1].Name.clear();
    for (int click = 0; click < 10 && !module1().ReceiverTable[1].Online; ++click)
        ReactivateReceiver(1);
    EXPECT_TRUE(module1().ReceiverTable[1].Online);
    EXPECT_EQ(module1().ReceiverTable[1].Name, "AB\rCDE");
}

TEST(Poll, OnALineNoisyThroughoutEveryReceiverGetsItsTriesAndGoesOffline)
{
    // Noise never lets a reply through clean: each online receiver is
    // polled retry + 1 times in the pass and goes offline; the next pass
    // sends nothing.
    SimLegacyLine line(legacyBank({1, 3, 5}));
    ScanHooks hooks = skipAfter(5);
    module1().Retry = 0;
    ASSERT_TRUE(AutoDetectReceivers(hooks));
    for (int retry : {0, 2}) {
        for (int i = 0; i < 3; ++i)
            module1().ReceiverTable[static_cast<size_t>(i)].Online = true;
        module1().Retry = retry;
        line.sim.setNoise(true);
        line.sim.clearLog();
        PollHooks poll;
        std::vector<int> offline;
        poll.wentOffline = [&](int i) { offline.push_back(i); };
        PollAllReceivers(poll);
        EXPECT_EQ(offline, (std::vector<int> {0, 1, 2})) << "retry " << retry;
        std::vector<std::string> expected;
        for (const char *frame : {"%01N\r", "%03N\r", "%05N\r"})
            expected.insert(expected.end(), static_cast<size_t>(retry + 1), frame);
        EXPECT_EQ(line.sent(), expected) << "retry " << retry;
        EXPECT_EQ(module1().MSComm1->lastStatus(), ExchangeStatus::Foreign);
        PollAllReceivers(poll);
        EXPECT_EQ(line.sent(), expected);
        // The line quiet again, a receiver brought back answers at once.
        line.sim.setNoise(false);
        module1().ReceiverTable[0].Online = true;
        EXPECT_FALSE(PollAllReceivers(poll)[0].empty());
    }
}

TEST(Scan, AfterTheLineFailedAutoDetectOpensThePortAgain)
{
    // The adapter hangs up while polling and comes back: the first Auto
    // Detect after it scans the new line, not the dead one.
    auto line = std::make_unique<SimLegacyLine>(legacyBank({2}));
    module1().Retry = 0;
    ScanHooks hooks = skipAfter(2);
    ASSERT_TRUE(AutoDetectReceivers(hooks));
    line->sim.hangUp();
    PollHooks poll;
    PollAllReceivers(poll);
    EXPECT_EQ(module1().MSComm1->lastStatus(), ExchangeStatus::PortClosed);
    EXPECT_FALSE(module1().MSComm1->isOpen());

    sim::Simulator again(legacyBank({2}));
    again.setPacing(false);
    line->sim.stop();
    ASSERT_TRUE(again.start(line->dir.path().toStdString(), "COM3")) << again.error();
    line->paced.follow(again);
    ScanHooks second = skipAfter(2);
    EXPECT_TRUE(AutoDetectReceivers(second));
    EXPECT_EQ(module1().ReceiverCount, 1);
    EXPECT_TRUE(module1().MSComm1->isOpen());
}

TEST(Scan, AfterALostLineTheCurrentPortIsOpenedAgainBeforeItIsAsked)
{
    // Reconnect and the click on an offline name open the port again when a
    // lost line closed it, and say so, naming the port, when it will not
    // open; a port closed for another reason is left as it is.
    auto line = std::make_unique<SimLegacyLine>(legacyBank({2}));
    module1().Retry = 0;
    ScanHooks hooks = skipAfter(2);
    ASSERT_TRUE(AutoDetectReceivers(hooks));
    LegacyLine &port = *module1().MSComm1;
    EXPECT_EQ(ReopenLostLine(), "");
    EXPECT_FALSE(port.lineLost());

    line->sim.hangUp();
    PollHooks poll;
    PollAllReceivers(poll);
    ASSERT_FALSE(port.isOpen());
    EXPECT_TRUE(port.lineLost());
    // The COM entry still leads to the pseudo-terminal that went away, as
    // to an adapter pulled out; then it is gone too.
    EXPECT_EQ(ReopenLostLine(), "COM3 cannot be opened: the port is not there.");
    line->sim.stop();
    EXPECT_EQ(ReopenLostLine(), "COM3 cannot be opened: the port is not there.");
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(port.lineLost()) << "the next try opens it again";

    sim::Simulator again(legacyBank({2}));
    ASSERT_TRUE(again.start(line->dir.path().toStdString(), "COM3")) << again.error();
    line->paced.follow(again);
    {
        platform::SerialPort other; // another program took the port meanwhile
        ASSERT_TRUE(other.open("COM3"));
        EXPECT_EQ(ReopenLostLine(), "COM3 cannot be opened: in use by another program.");
    }
    EXPECT_EQ(ReopenLostLine(), "");
    EXPECT_TRUE(port.isOpen());
    EXPECT_FALSE(port.lineLost());
    module1().ReceiverTable[0].Online = false;
    EXPECT_TRUE(ReactivateReceiver(0));

    // Closed on purpose (Auto Detect found nothing anywhere): left closed.
    port.close();
    EXPECT_EQ(ReopenLostLine(), "");
    EXPECT_FALSE(port.isOpen());
}

TEST(Scan, AbandonedScanStopsAtOnceAndTriesNoOtherPort)
{
    // The program is ending (a Yes to the quit question during the scan).
    SimLegacyLine line(legacyBank({}));
    module1().Retry = 0;
    module1().PortAvailable[4] = true;
    std::vector<int> asked;
    ScanHooks hooks;
    hooks.progress = [&](int a) { asked.push_back(a); };
    hooks.abandon = [&] { return asked.size() >= 3; };
    EXPECT_FALSE(AutoDetectReceivers(hooks));
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(line.sent(), (std::vector<std::string>{"#00A1\r", "#00A1\r", "#00A1\r", "%01M\r", "%02M\r", "%03M\r"}));
    EXPECT_EQ(module1().MSComm1->commPort(), 3);
}

TEST(Poll, NoReceiversSendNothing)
{
    SimLegacyLine line(legacyBank({1}));
    module1().MSComm1->open();
    PollHooks poll;
    EXPECT_TRUE(PollAllReceivers(poll).empty());
    EXPECT_TRUE(line.sent().empty());
}

// A busy PC may hold KVT up right after each write until the receiver has
// answered: the scan still finds every receiver and the poll reads each one.
TEST(Poll, PauseAfterEveryWriteLosesNoReply)
{
    struct Restore {
        ~Restore() { platform::SerialPort::setPauseAfterWriteMs(0); }
    } restore;
    platform::SerialPort::setPauseAfterWriteMs(8);
    SimLegacyLine line(legacyBank({1, 3}));
    module1().Retry = 1;
    ScanHooks hooks = skipAfter(4);
    ASSERT_TRUE(AutoDetectReceivers(hooks));
    EXPECT_EQ(module1().ReceiverCount, 2);
    std::vector<int> offline;
    PollHooks poll;
    poll.wentOffline = [&](int i) { offline.push_back(i); };
    line.sim.clearLog();
    for (int round = 0; round < 3; ++round) {
        const auto replies = PollAllReceivers(poll);
        ASSERT_EQ(replies.size(), 2u);
        EXPECT_EQ(replies[0].size(), 12u);
        EXPECT_EQ(replies[1].size(), 12u);
    }
    EXPECT_TRUE(offline.empty());
    // One try each: no reply was lost.
    EXPECT_EQ(line.sent(), std::vector<std::string>({"%01N\r", "%03N\r", "%01N\r", "%03N\r", "%01N\r", "%03N\r"}));
}
