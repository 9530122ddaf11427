// The link's send/read rules against a scripted device behind the same
// interface as the real port, so that the timing of every byte is exact.
#include "netcontrol/link/comlink.h"

#include "platform/clock.h"
#include "tests/netcontrol/link/timedtries.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <sstream>

namespace {

struct Timed {
    std::int64_t dueMs; // monotonic time at which the byte has arrived
    char byte;
};

class ScriptedDevice : public platform::SerialDevice {
public:
    // What the receiver does when a command has been written: bytes with their
    // delay after the write; `duringWrite` arrive while the command goes out.
    std::string duringWrite;
    std::vector<std::pair<int, std::string>> reply; // (ms after write, text)
    bool failWrite = false;
    bool hangUpAfterWrite = false;
    // The writing thread is held up this long once the bytes are queued, as
    // on a busy machine: the reply arrives meanwhile.
    int pauseAfterWriteMs = 0;
    std::vector<std::string> written;
    std::deque<Timed> rx;
    int timeoutMs = 200;
    bool open_ = true;

    bool open(const std::string &) override { return open_ = true; }
    bool configure(const platform::LineSettings &s) override
    {
        timeoutMs = s.readTimeoutMs;
        return true;
    }
    void setReadTimeout(int ms) override { timeoutMs = ms; }
    bool isOpen() const override { return open_; }
    void close() override { open_ = false; }
    bool purgeInput() override
    {
        const auto now = platform::monotonicMs();
        while (!rx.empty() && rx.front().dueMs <= now)
            rx.pop_front();
        return open_;
    }
    bool write(const std::string &bytes) override
    {
        if (failWrite || !open_)
            return false;
        written.push_back(bytes);
        const auto now = platform::monotonicMs();
        for (char c : duringWrite)
            rx.push_back({now, c});
        for (const auto &[delay, text] : reply)
            for (char c : text)
                rx.push_back({now + delay, c});
        if (hangUpAfterWrite)
            open_ = false;
        if (pauseAfterWriteMs > 0)
            platform::sleepMs(pauseAfterWriteMs);
        return true;
    }
    ReadResult readByte(char &out) override
    {
        if (!open_)
            return ReadResult::Failed;
        const auto deadline = platform::monotonicMs() + timeoutMs;
        while (platform::monotonicMs() < deadline) {
            if (!rx.empty() && rx.front().dueMs <= platform::monotonicMs()) {
                out = rx.front().byte;
                rx.pop_front();
                return ReadResult::Byte;
            }
            platform::sleepMs(1);
        }
        return ReadResult::Timeout;
    }
};

struct Fixture {
    ScriptedDevice *dev = nullptr;
    ComLink link;
    explicit Fixture(int timeoutMs = ComLink::ScanTimeoutMs)
        : link([this] {
              auto d = std::make_unique<ScriptedDevice>();
              dev = d.get();
              return d;
          })
    {
        EXPECT_TRUE(link.OpenPort("COM1", timeoutMs));
    }
    // Runs one exchange and returns the reply with the time it took.
    std::pair<std::string, std::int64_t> exchange(const std::string &cmd)
    {
        const auto t0 = platform::monotonicMs();
        std::string r = link.Exchange(cmd);
        return {r, platform::monotonicMs() - t0};
    }
};

template <typename Setup>
Tries TimedTries(int timeoutMs, const std::string &cmd, std::int64_t minMs, std::int64_t maxMs, Setup setup)
{
    return TriesWithin(minMs, maxMs, [&] {
        Fixture f(timeoutMs);
        setup(*f.dev);
        return f.exchange(cmd);
    });
}

} // namespace

TEST(ComLink, ReplyInTimeKeepsItsCR)
{
    Fixture f;
    f.dev->reply = {{10, "$01\r"}};
    EXPECT_EQ(f.exchange("#01A1\r").first, "$01\r");
    EXPECT_EQ(f.dev->written, std::vector<std::string>{"#01A1\r"});
    const Tries t = TimedTries(ComLink::ScanTimeoutMs, "#01A1\r", 0, 149, [](ScriptedDevice &d) { d.reply = {{10, "$01\r"}}; });
    for (const auto &r : t.replies)
        EXPECT_EQ(r, "$01\r");
    EXPECT_TRUE(t.inRange) << t.times();
}

TEST(ComLink, ReplyWhoseCRComesLateIsDroppedWhole)
{
    Fixture f;
    f.dev->reply = {{5, "$078A1E2F14"}, {330, "\r"}};
    auto [r, ms] = f.exchange("%07N\r");
    EXPECT_EQ(r, "");
    EXPECT_EQ(f.link.CommandBuffer, "");
    EXPECT_GE(ms, 300);
}

TEST(ComLink, ReplyCutBeforeCRCostsTheLimitPlusOneReadTimeOut)
{
    // With 200 ms reads the limit is noticed after the second empty read
    // (about 0.4 s); with 20 ms reads just past 0.3 s.
    const struct { int timeoutMs; int minMs, maxMs; } cases[] = {{200, 380, 600}, {20, 300, 420}};
    for (const auto &c : cases) {
        const Tries t = TimedTries(c.timeoutMs, "%07N\r", c.minMs, c.maxMs, [](ScriptedDevice &d) { d.reply = {{5, "$07"}}; });
        for (const auto &r : t.replies)
            EXPECT_EQ(r, "") << c.timeoutMs;
        EXPECT_TRUE(t.inRange) << c.timeoutMs << " ms reads: " << t.times();
    }
}

TEST(ComLink, SilenceIsNoAnswer)
{
    Fixture f;
    auto [r, ms] = f.exchange("%09N\r");
    EXPECT_EQ(r, "");
    EXPECT_GE(ms, 300);
}

TEST(ComLink, BytesBeforeOrDuringTheWriteCannotFormTheReply)
{
    Fixture f;
    // Stray bytes already waiting, bytes arriving during the write, then the
    // real answer.
    f.dev->rx.push_back({platform::monotonicMs(), '$'});
    f.dev->rx.push_back({platform::monotonicMs(), '\r'});
    f.dev->duringWrite = "$99\r";
    f.dev->reply = {{10, "$01\r"}};
    auto [r, ms] = f.exchange("#01A1\r");
    EXPECT_EQ(r, "$01\r");
}

// A thread held up right after its write finds the whole reply waiting: it
// is the answer, however long the hold-up (within the reply limit), and
// whatever came in front of it.
TEST(ComLink, ReplyThatArrivesWhileTheWriterIsHeldUpIsKept)
{
    const struct {
        int pauseMs;
        const char *duringWrite;
    } cases[] = {{0, ""}, {8, ""}, {50, ""}, {8, "$99\r"}, {8, "$17"}, {50, "\x7F?"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pauseMs << " ms, \"" << c.duringWrite << '"');
        for (int timeoutMs : {ComLink::ScanTimeoutMs, ComLink::ReopenTimeoutMs}) {
            Fixture f(timeoutMs);
            f.dev->pauseAfterWriteMs = c.pauseMs;
            f.dev->duringWrite = c.duringWrite;
            // Line time of the command and the receiver's 3 ms turnaround.
            f.dev->reply = {{4, "$178A1E2F14\r"}};
            EXPECT_EQ(f.exchange("%17N\r").first, "$178A1E2F14\r");
            f.dev->reply = {{4, "$17\r"}};
            EXPECT_EQ(f.exchange("#17A1\r").first, "$17\r");
        }
    }
}

// A reply that follows, on the same line, a fragment without CR is taken from
// its "$" and address; a line that never carries them is no answer. The
// 0.3 s limit holds for the whole read: a reply found after it is lost.
TEST(ComLink, ReplyIsTakenFromItsDollarAndAddressInsideALine)
{
    const struct {
        const char *what;
        std::vector<std::pair<int, std::string>> reply;
        const char *expected;
    } cases[] = {
        {"garbage in front", {{4, "garbage$178A1E2F14\r"}}, "$178A1E2F14\r"},
        {"a cut \"$1\" in front", {{4, "$1"}, {20, "$178A1E2F14\r"}}, "$178A1E2F14\r"},
        {"the receiver's own cut reply in front", {{4, "$178A"}, {20, "$178A1E2F14\r"}}, "$178A1E2F14\r"},
        {"another receiver's fragment in front", {{4, "$0"}, {20, "$178A1E2F14\r"}}, "$178A1E2F14\r"},
        {"another receiver's whole line first", {{4, "$038A1E2F14\r"}, {20, "$178A1E2F14\r"}}, "$178A1E2F14\r"},
        {"garbage line first", {{4, "xx\r"}, {20, "$178A1E2F14\r"}}, "$178A1E2F14\r"},
        {"\"$\" alone in front", {{4, "$"}, {20, "$178A1E2F14\r"}}, "$178A1E2F14\r"},
        {"only another receiver's line", {{4, "$038A1E2F14\r"}}, ""},
        {"garbage and no address at all", {{4, "garbage 17\r"}}, ""},
        {"fragment, the reply's CR after 0.3 s", {{4, "xx$178A1E2F14"}, {330, "\r"}}, ""},
        {"the reply after 0.3 s behind a foreign line", {{4, "$03\r"}, {320, "$178A1E2F14\r"}}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(ComLink::ReopenTimeoutMs);
        f.dev->reply = c.reply;
        EXPECT_EQ(f.exchange("%17N\r").first, c.expected);
    }
    // A broadcast's or an unaddressed read takes the line as it comes.
    Fixture f;
    f.dev->reply = {{4, "xx$01\r"}};
    f.link.CommandBuffer = "#00A0\r";
    f.link.SendCommand();
    ASSERT_EQ(f.link.CommandBuffer, "");
    f.link.ReadReply();
    EXPECT_EQ(f.link.CommandBuffer, "xx$01\r");
}

TEST(ComLink, FailedWriteKeepsTheCommandAndReadsNothing)
{
    Fixture f;
    f.dev->failWrite = true;
    f.dev->reply = {{1, "$01\r"}};
    f.link.CommandBuffer = "#01A1\r";
    f.link.SendCommand();
    EXPECT_EQ(f.link.CommandBuffer, "#01A1\r");
    EXPECT_EQ(f.link.Exchange("#01A1\r"), "");
    EXPECT_FALSE(f.link.SendOnly("#00A0\r"));
}

TEST(ComLink, ClosedPortSendsNothingAndReadsNothing)
{
    ComLink link([] { return std::make_unique<ScriptedDevice>(); });
    link.CommandBuffer = "%01N\r";
    link.SendCommand(); // no port: the command stays
    EXPECT_EQ(link.CommandBuffer, "%01N\r");
    link.ReadReply();
    EXPECT_EQ(link.CommandBuffer, "");
}

TEST(ComLink, HangUpFailsTheReadAtOnce)
{
    const Tries t = TimedTries(ComLink::ScanTimeoutMs, "%01N\r", 0, 49, [](ScriptedDevice &d) { d.hangUpAfterWrite = true; });
    for (const auto &r : t.replies)
        EXPECT_EQ(r, "");
    EXPECT_TRUE(t.inRange) << t.times();
}

TEST(ComLink, ProbeListsTheFirstSixPortsInAscendingOrder)
{
    struct Case { std::set<std::string> present; std::vector<std::string> listed; };
    const Case cases[] = {
        {{"COM5", "COM3"}, {"COM3", "COM5"}},
        {{"COM1", "COM2", "COM4", "COM7", "COM9", "COM12", "COM15", "COM20"},
         {"COM1", "COM2", "COM4", "COM7", "COM9", "COM12"}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        struct Probe : ScriptedDevice {
            const std::set<std::string> *present;
            bool open(const std::string &n) override { return open_ = present->count(n) > 0; }
        };
        std::vector<std::string> probed;
        ComLink link([&] {
            auto d = std::make_unique<Probe>();
            d->present = &c.present;
            return d;
        });
        std::vector<std::pair<int, std::string>> menu;
        link.AddComPortItem = [&](int i, const std::string &n) { menu.emplace_back(i, n); };
        const int n = link.ProbeComPorts();
        ASSERT_EQ(n, static_cast<int>(c.listed.size()));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(link.ComPortNames[static_cast<size_t>(i + 1)], c.listed[static_cast<size_t>(i)]);
            EXPECT_EQ(menu[static_cast<size_t>(i)], std::make_pair(i + 1, c.listed[static_cast<size_t>(i)]));
        }
        EXPECT_FALSE(link.IsOpen());
    }
}
