// Finding the port and the receivers: the exact wire sequence, the slots,
// the progress texts and the panels asked for, against the simulator's
// receivers answering on the program's own port interface.
#include "netcontrol/link/comlink.h"
#include "netcontrol/mainscreen/discovery.h"
#include "netcontrol/program.h"
#include "netcontrol/link/receivertable.h"
#include "tests/netcontrol/simline.h"
#include "platform/clock.h"
#include "platform/serialport.h"
#include "sim/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>

namespace {

// Banks of simulated receivers behind COM names, answering in the scan's own
// thread: a command's reply is there the moment the command is written. A
// scan gives each address one try within a short time-out, and a simulator
// thread that a busy machine has not let run by then would leave a receiver
// out; here no thread has to run in time, so every scan sees the whole bank
// and its exact sequence on the wire. A COM name without a bank is opened as
// the real port (a simulator on a pseudo-terminal, or nothing).
struct BankPorts {
    struct Station {
        sim::Engine engine;
        bool open = false;
        // What was written (In, one entry per line) and answered (Out), time
        // stamped when written and when the reply was there to be read.
        std::vector<sim::LogEntry> log;
        explicit Station(sim::Bank bank) : engine(std::move(bank)) {}
        void addFault(const sim::Fault &f) { engine.addFault(f); }
    };
    std::map<std::string, std::unique_ptr<Station>> stations;

    Station &add(sim::Bank bank, const std::string &comName)
    {
        auto &s = stations[comName];
        s = std::make_unique<Station>(std::move(bank));
        return *s;
    }

    class Device : public platform::SerialDevice {
    public:
        explicit Device(BankPorts &ports) : m_ports(ports) {}
        ~Device() override { close(); }

        bool open(const std::string &comName) override
        {
            close();
            const auto it = m_ports.stations.find(comName);
            if (it == m_ports.stations.end()) {
                m_real = std::make_unique<platform::SerialPort>();
                return m_real->open(comName);
            }
            if (it->second->open) // one user at a time, as a port
                return false;
            m_station = it->second.get();
            m_station->open = true;
            return true;
        }
        bool configure(const platform::LineSettings &s) override
        {
            if (m_real)
                return m_real->configure(s);
            m_timeoutMs = s.readTimeoutMs;
            return m_station != nullptr;
        }
        void setReadTimeout(int ms) override
        {
            if (m_real)
                m_real->setReadTimeout(ms);
            m_timeoutMs = ms;
        }
        bool isOpen() const override { return m_real ? m_real->isOpen() : m_station != nullptr; }
        void close() override
        {
            if (m_real)
                m_real->close();
            m_real.reset();
            if (m_station)
                m_station->open = false;
            m_station = nullptr;
            m_input.clear();
            m_partial.clear();
        }
        bool purgeInput() override
        {
            if (m_real)
                return m_real->purgeInput();
            m_input.clear();
            return m_station != nullptr;
        }
        bool write(const std::string &bytes) override
        {
            if (m_real)
                return m_real->write(bytes);
            if (!m_station)
                return false;
            for (char c : bytes) {
                m_partial += c;
                if (c != '\r')
                    continue;
                const std::int64_t nowUs = platform::monotonicUs();
                m_station->log.push_back({nowUs, sim::LogEntry::Direction::In, m_partial, {}});
                // The faults these tests use shape a reply's bytes; none
                // delays it.
                const sim::Response r = m_station->engine.handle(m_partial, nowUs / 1000);
                m_partial.clear();
                const std::string out = r.bytes + r.after;
                if (out.empty())
                    continue;
                m_station->log.push_back({platform::monotonicUs(), sim::LogEntry::Direction::Out, out, r.note});
                m_input.insert(m_input.end(), out.begin(), out.end());
            }
            return true;
        }
        ReadResult readByte(char &out) override
        {
            if (m_real)
                return m_real->readByte(out);
            if (!m_station)
                return ReadResult::Failed;
            if (m_input.empty()) {
                // Nothing more comes: every reply came with its command.
                platform::sleepMs(m_timeoutMs);
                return ReadResult::Timeout;
            }
            out = m_input.front();
            m_input.pop_front();
            return ReadResult::Byte;
        }
        void expectReply(int bytes) override
        {
            if (m_real)
                m_real->expectReply(bytes);
        }
        int lastErrorNumber() const override { return m_real ? m_real->lastErrorNumber() : 0; }
        std::string openFailure() const override { return m_real ? m_real->openFailure() : std::string(); }

    private:
        BankPorts &m_ports;
        Station *m_station = nullptr;
        std::unique_ptr<platform::SerialPort> m_real;
        int m_timeoutMs = 200;
        std::string m_partial;
        std::deque<char> m_input;
    };

    ComLink::DeviceFactory factory()
    {
        return [this] { return std::make_unique<Device>(*this); };
    }

    // The lines the program sent to a bank, in order.
    static std::vector<std::string> sent(const Station &s)
    {
        std::vector<std::string> out;
        for (const auto &e : s.log)
            if (e.direction == sim::LogEntry::Direction::In)
                out.push_back(e.bytes);
        return out;
    }
};

struct Recorder : DiscoveryView, ReceiverTableListener {
    Discovery *scan = nullptr;
    int skipAt = 0; // SKIP when the bar reaches this address (0: never)
    std::vector<std::string> headings;
    std::map<int, std::string> skipTexts;
    std::vector<std::pair<int, std::string>> built;
    std::map<int, std::string> families;
    int noPort = 0, connected = 0, finished = 0, identityErrors = 0;
    std::vector<int> errorSlots;
    std::vector<std::string> notOpened;

    void ShowScanHeading(const std::string &t) override { headings.push_back(t); }
    void ShowScanProgress(int position, const std::string &text) override { skipTexts[position] = text; }
    void ProcessEvents() override
    {
        if (skipAt && scan->Progress >= skipAt && scan->Progress < Discovery::SkipPosition)
            scan->Skip();
    }
    void BuildPanel(int slot, const std::string &family) override
    {
        built.emplace_back(slot, family);
        families[slot] = family;
    }
    std::string PanelFamily(int slot) const override
    {
        auto it = families.find(slot);
        return it == families.end() ? std::string() : it->second;
    }
    void NoComPort() override { ++noPort; }
    void PortNotOpened(const std::string &why) override { notOpened.push_back(why); }
    void PortConnected() override { ++connected; }
    void ScanFinished() override { ++finished; }
    void ReceiverAddressError(int slot) override
    {
        ++identityErrors;
        errorSlots.push_back(slot);
    }
};

struct DiscoveryTest : ::testing::Test {
    SimLine line; // the device folder, and a real port where a test needs one
    BankPorts ports;
    ComLink link {ports.factory()};
    ReceiverTable table {link};
    Recorder view;
    Discovery scan {link, table, view};
    std::vector<std::pair<int, bool>> comChecks;
    std::vector<std::pair<int, std::string>> comItems;

    void SetUp() override
    {
        ProgramEnding = false;
        view.scan = &scan;
        table.setListener(&view);
        link.AddComPortItem = [this](int i, const std::string &n) { comItems.emplace_back(i, n); };
        link.CheckComPortItem = [this](int i) { comChecks.emplace_back(i, true); };
        link.UncheckComPortItem = [this](int i) { comChecks.emplace_back(i, false); };
    }
    void TearDown() override { ProgramEnding = false; }
};

std::vector<std::string> ConnectSweep(int last)
{
    std::vector<std::string> out;
    for (int i = 1; i <= last; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "#%02dA1\r", i);
        out.emplace_back(buf);
    }
    return out;
}

} // namespace

TEST_F(DiscoveryTest, FullStartupFindsBothFamiliesWithTheExactQuerySequence)
{
    auto &s = ports.add(TwoFamilyBank(), "COM3");
    scan.EnumerateComPorts();

    std::vector<std::string> expected = ConnectSweep(64);
    for (const char *q : {"%03A\r", "%03N\r", "%03C\r", "%03B\r", "%03E\r", "%03D\r",
                          "%17A\r", "#17R0\r", "%17N\r", "%17C\r", "%17B\r", "%17E\r", "%17D\r"})
        expected.emplace_back(q);
    EXPECT_EQ(BankPorts::sent(s), expected);

    EXPECT_EQ(table.ReceiverCount, 2);
    EXPECT_EQ(table.RxAddress[1], "03");
    EXPECT_EQ(table.RxAddress[2], "17");
    EXPECT_EQ(table.RxModel[1], "K26");
    EXPECT_EQ(table.RxModel[2], "M4b");
    EXPECT_EQ(table.RxName[1], "VOCAL1");
    EXPECT_EQ(table.RxName[2], "PASTOR");
    // Group/channel in the form of each one's firmware: one character each
    // from the K26 on 1.15, two hex digits each from the M4b on 2.03.
    EXPECT_EQ(table.RxVersion[1], "1.15");
    EXPECT_EQ(table.RxVersion[2], "2.03");
    for (size_t slot : {1u, 2u}) {
        EXPECT_EQ(table.RxGroup[slot], "1") << slot;
        EXPECT_EQ(table.RxChannel[slot], "1") << slot;
    }

    // Receivers' panels first, then hidden K26 placeholders for every other slot.
    ASSERT_EQ(view.built.size(), 64u);
    EXPECT_EQ(view.built[0], (std::pair<int, std::string> {1, "K26"}));
    EXPECT_EQ(view.built[1], (std::pair<int, std::string> {2, "M4b"}));
    for (size_t i = 2; i < 64; ++i)
        EXPECT_EQ(view.built[i], (std::pair<int, std::string> {int(i) + 1, "K26"}));

    EXPECT_EQ(view.headings, std::vector<std::string> {"Checking Connected Receiver-->COM3"});
    const std::pair<int, const char *> percents[] = {{1, "SKIP    1%"}, {2, "SKIP    3%"}, {32, "SKIP    50%"},
                                                     {63, "SKIP    98%"}, {64, "SKIP    100%"}};
    for (const auto &[pos, text] : percents)
        EXPECT_EQ(view.skipTexts[pos], text) << pos;

    EXPECT_EQ(comItems, (std::vector<std::pair<int, std::string>> {{1, "COM3"}}));
    EXPECT_EQ(comChecks, (std::vector<std::pair<int, bool>> {{1, true}}));
    EXPECT_EQ(view.connected, 1);
    EXPECT_EQ(view.finished, 1);
    EXPECT_TRUE(scan.PanelsBuilt);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.ReadTimeoutMs(), ComLink::ScanTimeoutMs);
    EXPECT_FALSE(ScanRunning);
}

TEST_F(DiscoveryTest, SkipEndsTheAddressScanAndReadsWhatWasFound)
{
    auto &s = ports.add(TwoFamilyBank(), "COM3");
    view.skipAt = 20;
    scan.EnumerateComPorts();

    const auto sent = BankPorts::sent(s);
    auto expected = ConnectSweep(20);
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 20), expected);
    for (const auto &l : sent)
        EXPECT_NE(l, "#21A1\r");
    EXPECT_EQ(table.ReceiverCount, 2);
    EXPECT_EQ(view.skipTexts.rbegin()->first, 20);
    EXPECT_EQ(view.skipTexts[20], "SKIP    31%");

    // 10 ms pass between an address's answer and the next address's connect.
    const auto &log = s.log;
    const auto answer = std::find_if(log.begin(), log.end(), [](const sim::LogEntry &e) {
        return e.direction == sim::LogEntry::Direction::Out && e.bytes == "$03\r";
    });
    ASSERT_NE(answer, log.end());
    const auto next = std::find_if(answer, log.end(), [](const sim::LogEntry &e) {
        return e.direction == sim::LogEntry::Direction::In;
    });
    ASSERT_NE(next, log.end());
    EXPECT_EQ(next->bytes, "#04A1\r");
    EXPECT_GE(next->timeUs - answer->timeUs, 10000);
}

TEST_F(DiscoveryTest, ForeignEchoAndUnknownFamilyCountAsNotFound)
{
    sim::Bank bank;
    bank.add(sim::makeReceiver(sim::Family::K26, 2, "1.20", "BADFAM"));
    bank.add(sim::makeReceiver(sim::Family::K26, 3, "1.15", "VOCAL1"));
    bank.add(sim::makeReceiver(sim::Family::K26, 5, "1.20", "OTHERA"));
    bank.add(sim::makeReceiver(sim::Family::M4b, 6, "2.03", "PASTOR"));
    auto &s = ports.add(std::move(bank), "COM3");
    // 05 answers the connect with another address: silent.
    s.addFault(sim::Fault::wrongAddressed(5, 9, "#A"));
    // 02's identity names a family nobody knows ("Z26").
    s.addFault(sim::Fault::nonHex(2, "%A", -1, 4));
    view.skipAt = 6;
    scan.EnumerateComPorts();

    EXPECT_FALSE(ProgramEnding);
    EXPECT_EQ(table.ReceiverCount, 2);
    EXPECT_EQ(table.RxAddress[1], "03");
    EXPECT_EQ(table.RxAddress[2], "06");
    EXPECT_EQ(table.RxModel[2], "M4b");
    EXPECT_EQ(table.RxName[2], "PASTOR");
    EXPECT_EQ(view.families[1], "K26");
    EXPECT_EQ(view.families[2], "M4b");
    // 02 was asked its identity only; 05 nothing beyond the connect.
    const auto sent = BankPorts::sent(s);
    int asked02 = 0, asked05 = 0;
    for (const auto &l : sent) {
        asked02 += l.rfind("%02", 0) == 0;
        asked05 += l.rfind("%05", 0) == 0 || l.rfind("#05R", 0) == 0;
    }
    EXPECT_EQ(asked02, 1);
    EXPECT_EQ(asked05, 0);
}

// The receiver whose identity carries no calibration is the one at fault:
// it is named (its slot), kept offline, and the scan goes on with the rest.
TEST_F(DiscoveryTest, DefaultCalibrationIsAnAddressErrorOfThatReceiverOnly)
{
    sim::Bank bank;
    auto k = sim::makeReceiver(sim::Family::K26, 1, "1.20", "FIRST1");
    k.calLowA = k.calLowB = 1;
    k.calHighA = k.calHighB = 40;
    bank.add(k);
    bank.add(sim::makeReceiver(sim::Family::K26, 2, "1.20", "SECND2"));
    auto &s = ports.add(std::move(bank), "COM3");
    view.skipAt = 2;
    scan.EnumerateComPorts();

    EXPECT_EQ(view.identityErrors, 1);
    EXPECT_EQ(view.errorSlots, std::vector<int> {1});
    EXPECT_EQ(table.ReceiverCount, 2);
    EXPECT_EQ(table.RxOffline[1], 1);
    EXPECT_EQ(table.RxOffline[2], 0);
    const auto sent = BankPorts::sent(s);
    // The faulty one's status is not asked; the second is read in full.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "%01N\r"), 0);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "%02N\r"), sent.end());
    EXPECT_EQ(view.connected, 1);
}

TEST_F(DiscoveryTest, HighestPortFirstAndAnEmptyPortLeavesPlaceholders)
{
    // COM5 (tried first) has nobody; COM2 has the receivers.
    auto &receivers = ports.add(TwoFamilyBank(), "COM2");
    sim::Bank empty;
    auto &nobody = ports.add(std::move(empty), "COM5");
    // Both scans are cut after address 1, where nobody answers.
    view.skipAt = 1;
    scan.EnumerateComPorts();

    EXPECT_EQ(comItems, (std::vector<std::pair<int, std::string>> {{1, "COM2"}, {2, "COM5"}}));
    EXPECT_EQ(BankPorts::sent(nobody), std::vector<std::string> {"#01A1\r"});
    ASSERT_EQ(view.headings.size(), 2u);
    EXPECT_EQ(view.headings[0], "Checking Connected Receiver-->COM5");
    EXPECT_EQ(view.headings[1], "Checking Connected Receiver-->COM2");
    // COM5's scan built 64 hidden placeholders; COM2's found nobody at 01
    // either (cut there), so the highest port stays current, closed.
    EXPECT_EQ(view.built.size(), 64u);
    EXPECT_EQ(table.ReceiverCount, 0);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.CurrentPortName, "COM5");
    EXPECT_EQ(comChecks, (std::vector<std::pair<int, bool>> {{2, false}, {1, false}, {2, true}}));
    (void)receivers;
}

TEST_F(DiscoveryTest, LaterPortReusesPlaceholderPanelsAndGivesAnM4bItsOwn)
{
    auto &receivers = ports.add(TwoFamilyBank(), "COM2");
    auto &nobody = ports.add(sim::Bank {}, "COM5");
    // First scan (COM5): cut at once. Second (COM2): cut after 17.
    struct Staged : Recorder {
        int stage = 0;
        void ShowScanHeading(const std::string &t) override
        {
            Recorder::ShowScanHeading(t);
            skipAt = ++stage == 1 ? 1 : 17;
        }
    } staged;
    Discovery twoStage {link, table, staged};
    staged.scan = &twoStage;
    table.setListener(&staged);
    twoStage.EnumerateComPorts();

    EXPECT_EQ(table.ReceiverCount, 2);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.CurrentPortName, "COM2");
    // 64 placeholders from COM5's scan; only the M4b receiver needed a new
    // panel (and was put into diversity mode).
    ASSERT_EQ(staged.built.size(), 65u);
    EXPECT_EQ(staged.built.back(), (std::pair<int, std::string> {2, "M4b"}));
    const auto sent = BankPorts::sent(receivers);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "#17R0\r"), sent.end());
    EXPECT_EQ(BankPorts::sent(nobody).size(), 1u);
}

// A port that is there but does not open is reported with its name and the
// reason, and the next port is tried. COM5 is a real port held by another
// program; COM2's receivers answer on the program's port interface.
TEST_F(DiscoveryTest, APortThatDoesNotOpenIsNamedWithTheReason)
{
    ports.add(TwoFamilyBank(), "COM2");
    line.add(sim::Bank {}, "COM5");
    const int count = link.ProbeComPorts();
    ASSERT_EQ(count, 2);
    platform::SerialPort holder; // another program holds COM5
    ASSERT_TRUE(holder.open("COM5"));
    view.skipAt = 17;
    scan.ConnectComPort(count);
    ASSERT_EQ(view.notOpened.size(), 1u);
    EXPECT_EQ(view.notOpened[0].rfind("COM5: ", 0), 0u) << view.notOpened[0];
    EXPECT_NE(view.notOpened[0].find("in use"), std::string::npos) << view.notOpened[0];
    EXPECT_EQ(link.CurrentPortName, "COM2");
    EXPECT_EQ(table.ReceiverCount, 2);
}

// Every port held while ports are looked for: no port is found, and each
// reason comes before "Can't Open COM Port". Nothing is scanned, so both are
// real ports.
TEST_F(DiscoveryTest, PortsAllHeldAreNamedBeforeNoPort)
{
    line.add(TwoFamilyBank(), "COM2");
    line.add(sim::Bank {}, "COM5");
    platform::SerialPort holdFive, holdTwo;
    ASSERT_TRUE(holdFive.open("COM5"));
    ASSERT_TRUE(holdTwo.open("COM2"));
    ComLink realPorts;
    Discovery realScan {realPorts, table, view};
    realScan.EnumerateComPorts();
    EXPECT_EQ(view.noPort, 1);
    ASSERT_EQ(view.notOpened.size(), 2u);
    for (const std::string &why : view.notOpened)
        EXPECT_NE(why.find("in use"), std::string::npos) << why;
    EXPECT_EQ(table.ReceiverCount, 0);
}

TEST_F(DiscoveryTest, NoPortAtAllSaysSo)
{
    scan.EnumerateComPorts();
    EXPECT_EQ(view.noPort, 1);
    EXPECT_EQ(table.ReceiverCount, 0);
    EXPECT_FALSE(link.IsOpen());
}
