// The link against the receiver simulator on a real pseudo-terminal: what a
// receiver on the line does to SendCommand / ReadReply.
#include "netcontrol/link/comlink.h"
#include "netcontrol/link/messages.h"

#include "platform/clock.h"
#include "platform/serialport.h"
#include "sim/simulator.h"
#include "tests/netcontrol/link/timedtries.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

class LinkOnSim : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<sim::Simulator> s;
    ComLink link;

    void SetUp() override
    {
        ::setenv("KESTA_COM_DIR", dir.path().toLocal8Bit().constData(), 1);
        sim::Bank bank;
        bank.add(sim::makeReceiver(sim::Family::K26, 7, "1.15", "VOCAL1"));
        s = std::make_unique<sim::Simulator>(std::move(bank));
        ASSERT_TRUE(s->start(dir.path().toStdString(), "COM4"));
        ASSERT_TRUE(link.OpenPort("COM4", ComLink::ScanTimeoutMs));
    }
    void TearDown() override
    {
        link.CloseComPort();
        s->stop();
        ::unsetenv("KESTA_COM_DIR");
    }
    std::pair<std::string, std::int64_t> timed(const std::string &cmd)
    {
        const auto t0 = platform::monotonicMs();
        std::string r = link.Exchange(cmd);
        return {r, platform::monotonicMs() - t0};
    }
    template <typename Before>
    Tries timedTries(const std::string &cmd, std::int64_t minMs, std::int64_t maxMs, Before before)
    {
        return TriesWithin(minMs, maxMs, [&] {
            before();
            return timed(cmd);
        });
    }
};

} // namespace

TEST_F(LinkOnSim, ConnectAndStatusInTime)
{
    const Tries acks = timedTries(msg::ConnectCommand("07"), 0, 99, [] {});
    for (const auto &ack : acks.replies)
        EXPECT_EQ(ack, "$07\r");
    EXPECT_TRUE(acks.inRange) << acks.times();
    auto [status, ms2] = timed(msg::StatusPoll("07"));
    ASSERT_EQ(status.size(), 12u) << status;
    EXPECT_EQ(status.substr(0, 3), "$07");
    EXPECT_EQ(status.back(), '\r');
}

TEST_F(LinkOnSim, LateCutAndSilentRepliesGiveNoAnswer)
{
    const struct { const char *what; sim::Fault fault; int minMs, maxMs; } cases[] = {
        {"CR after 0.3 s", sim::Fault::late(7, 350, "N", 1), 300, 600},
        {"cut before CR", sim::Fault::truncated(7, "N", 1), 300, 600},
        {"silent", sim::Fault::silent(7), 300, 600},
    };
    for (const auto &c : cases) {
        const Tries t = timedTries(msg::StatusPoll("07"), c.minMs, c.maxMs, [&] {
            // A late reply still arrives after the reader gave up: it has
            // started (it is logged when it does) before the next try.
            const auto replyStarted = [&] {
                const auto log = s->log();
                return log.empty() || log.back().direction == sim::LogEntry::Direction::Out;
            };
            for (const auto t0 = platform::monotonicMs(); c.fault.kind == sim::FaultKind::Late && !replyStarted() && platform::monotonicMs() - t0 < 30000;)
                platform::sleepMs(5);
            platform::sleepMs(100);
            s->clearFaults();
            s->clearLog();
            s->addFault(c.fault);
        });
        for (const auto &r : t.replies)
            EXPECT_EQ(r, "") << c.what;
        EXPECT_TRUE(t.inRange) << c.what << ": " << t.times();
    }
    // A late reply still arrives after the reader gave up; let it pass.
    platform::sleepMs(100);
    s->clearFaults();
    // The line recovers: a late reply's tail is purged by the next command.
    platform::sleepMs(100);
    EXPECT_EQ(link.Exchange(msg::ConnectCommand("07")), "$07\r");
}

TEST_F(LinkOnSim, StrayBytesBeforeTheCommandAreThrownAway)
{
    s->sendUnsolicited("$99\r$98");
    platform::sleepMs(20);
    EXPECT_EQ(link.Exchange(msg::ConnectCommand("07")), "$07\r");
    // Junk the receiver sends in front of its reply, on the same line, is
    // dropped: the reply is taken from its "$" and address.
    for (const char *junk : {"xx", "$0", "$", "$07"}) {
        SCOPED_TRACE(junk);
        s->addFault(sim::Fault::junkBefore(7, junk, "#A", 1));
        EXPECT_EQ(link.Exchange(msg::ConnectCommand("07")), "$07\r");
    }
}

// A busy machine may hold the program up right after a write for longer than
// the receiver takes to answer: the answer is still the reply.
TEST_F(LinkOnSim, PauseAfterEveryWriteLosesNoReply)
{
    struct Restore {
        ~Restore() { platform::SerialPort::setPauseAfterWriteMs(0); }
    } restore;
    for (int pause : {8, 30}) {
        SCOPED_TRACE(pause);
        platform::SerialPort::setPauseAfterWriteMs(pause);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(link.Exchange(msg::ConnectCommand("07")), "$07\r");
            const std::string status = link.Exchange(msg::StatusPoll("07"));
            EXPECT_EQ(status.size(), 12u) << status;
            EXPECT_EQ(status.substr(0, 3), "$07");
        }
    }
    // The command still goes out whole and once.
    s->clearLog();
    platform::SerialPort::setPauseAfterWriteMs(8);
    EXPECT_EQ(link.Exchange(msg::NameQuery("07")), "$07VOCAL1\r");
    const auto log = s->log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().bytes, "%07C\r");
}

TEST_F(LinkOnSim, HangUpFailsQuicklyAndForGood)
{
    s->hangUp();
    const auto t0 = platform::monotonicMs();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(link.Exchange(msg::StatusPoll("07")), "");
    EXPECT_LT(platform::monotonicMs() - t0, 1500);
}

TEST_F(LinkOnSim, ReopenUsesShortTimeOuts)
{
    link.CurrentPortName = "COM4";
    link.CloseComPort();
    ASSERT_TRUE(link.ReopenComPort());
    EXPECT_EQ(link.ReadTimeoutMs(), ComLink::ReopenTimeoutMs);
    s->addFault(sim::Fault::silent(7));
    // About 0.3 s with 20 ms reads.
    const Tries t = timedTries(msg::StatusPoll("07"), 0, 359, [] {});
    for (const auto &r : t.replies)
        EXPECT_EQ(r, "");
    EXPECT_TRUE(t.inRange) << t.times();
}

// The read hint never asks to wait for more than a receiver sends: an
// overlong hint would delay every reply of that kind.
TEST_F(LinkOnSim, ReplyLengthHintsNeverExceedTheReplies)
{
    const std::string a = "07";
    for (const std::string &cmd :
         {msg::IdentityQuery(a), msg::VersionStatusQuery(a), msg::NameQuery(a), msg::GroupChannelQuery(a),
          msg::FrequencyQuery(a), msg::SquelchQuery(a, ""), msg::GroupLimitsQuery(a), msg::BandStartQuery(a),
          msg::BandStepsQuery(a), msg::StatusPoll(a), msg::ConnectCommand(a), msg::MuteCommand(a, false),
          msg::NameCommand(a, "VOCAL1"), msg::GroupChannelCommandOld(a, '1', 2)}) {
        const std::string r = link.Exchange(cmd);
        ASSERT_FALSE(r.empty()) << cmd;
        EXPECT_LE(msg::ExpectedReplyLength(cmd), static_cast<int>(r.size())) << cmd << " -> " << r;
    }
    EXPECT_EQ(msg::ExpectedReplyLength(msg::ReleaseCommand()), 0);
    EXPECT_EQ(msg::ExpectedReplyLength(msg::QorStartCommand(a)), 0);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
