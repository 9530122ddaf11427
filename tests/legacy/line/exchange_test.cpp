#include "legacy/line/legacyline.h"
#include "legacy/line/legacymessages.h"
#include "tests/legacy/scripteddevice.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace kvt;

namespace {
struct Fixture {
    ScriptedDevice *dev;
    LegacyLine line;
    explicit Fixture(int retry = 2) : dev(new ScriptedDevice), line(std::unique_ptr<platform::SerialDevice>(dev))
    {
        line.setRetry(retry);
        line.open();
    }
};
const std::string Status07 = "$07" "9A" "50" "48" "14" "\r";
} // namespace

TEST(Exchange, TriesAndOutcomeByWhatComesBack)
{
    // What the receiver at 07 sends to a status poll, how many tries the
    // exchange takes and what it makes of the reply.
    const struct {
        const char *what;
        std::string reply;
        int tries;
        bool ok;
        ExchangeStatus status;
    } cases[] = {
        {"answer", Status07, 1, true, ExchangeStatus::Answered},
        {"silent", "", 3, false, ExchangeStatus::Silent},
        {"another address", "$08" "9A504814\r", 3, false, ExchangeStatus::Foreign},
        {"no dollar", "#07" "9A504814\r", 3, false, ExchangeStatus::Foreign},
        {"late tail first", "504814\r" + Status07, 3, false, ExchangeStatus::Foreign},
        {"cut before CR", "$07" "9A5048", 3, false, ExchangeStatus::Short},
        {"stray bytes after", Status07 + "xx", 3, false, ExchangeStatus::Long},
        {"field not hex", "$07" "9A5G4814\r", 3, false, ExchangeStatus::BadField},
    };
    for (const auto &c : cases) {
        Fixture f;
        f.dev->answer = [&](const std::string &) { return c.reply; };
        std::string reply = "old";
        EXPECT_EQ(f.line.SendAndReceive(msg::StatusPoll(7), 12, reply, 5, msg::StatusReplyFields()), c.ok) << c.what;
        EXPECT_EQ(static_cast<int>(f.dev->written.size()), c.tries) << c.what;
        EXPECT_EQ(f.line.lastStatus(), c.status) << c.what;
        // Nothing but an answer is handed on.
        EXPECT_EQ(reply, c.ok ? c.reply : std::string()) << c.what;
    }
}

TEST(Exchange, RetryCountSetsTheTries)
{
    for (int retry : {0, 2, 4}) {
        Fixture f(retry);
        std::string reply;
        EXPECT_FALSE(f.line.SendAndReceive(msg::StatusPoll(7), 12, reply, 2));
        EXPECT_EQ(static_cast<int>(f.dev->written.size()), retry + 1);
    }
}

TEST(Exchange, ASecondTryAfterAGarbledReplyCanStillAnswer)
{
    Fixture f;
    int n = 0;
    f.dev->answer = [&](const std::string &) { return n++ == 0 ? std::string("$07" "9A") : Status07; };
    std::string reply;
    EXPECT_TRUE(f.line.SendAndReceive(msg::StatusPoll(7), 12, reply, 5, msg::StatusReplyFields()));
    EXPECT_EQ(reply, Status07);
    EXPECT_EQ(f.line.lastTries(), 2);
}

TEST(Exchange, LateTailOfAnotherReplyIsDrainedAndTheTryRepeated)
{
    // Receiver 05's reply ends in the middle of the poll of 07; the rest of
    // it and 07's own answer go, and the next try is clean.
    Fixture f;
    int n = 0;
    f.dev->answer = [&](const std::string &) { return n++ == 0 ? "9A504814\r" + Status07 : Status07; };
    std::string reply;
    EXPECT_TRUE(f.line.SendAndReceive(msg::StatusPoll(7), 12, reply, 5, msg::StatusReplyFields()));
    EXPECT_EQ(reply, Status07);
    EXPECT_EQ(f.line.lastTries(), 2);
    EXPECT_EQ(f.line.lastStatus(), ExchangeStatus::Answered);
}

TEST(Exchange, BroadcastIsWrittenOnceAndNeverFails)
{
    Fixture f;
    f.dev->input = {'x', 'y'};
    std::string reply = "old";
    EXPECT_TRUE(f.line.SendAndReceive(msg::ConnectCommand(0), 0, reply, 5));
    EXPECT_EQ(f.dev->written, std::vector<std::string>({"#00A1\r"}));
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(f.dev->input.size(), 2u) << "the receive buffer is not touched";
}

TEST(Exchange, AddressedCommandWithoutAwaitedReplyTakesWhateverCameInTheWait)
{
    Fixture f;
    f.dev->answer = [](const std::string &) { return std::string("$1A\r"); };
    std::string reply;
    EXPECT_TRUE(f.line.SendAndReceive(msg::ConnectCommand(26), 0, reply, 5));
    EXPECT_EQ(reply, "$1A\r");
    EXPECT_EQ(f.dev->written, std::vector<std::string>({"#1AA1\r"}));
}

TEST(Exchange, ClosedPortFailsSilentlyAndSendsNothing)
{
    Fixture f;
    f.line.close();
    std::string reply;
    EXPECT_FALSE(f.line.SendAndReceive(msg::ReleaseCommand(), 0, reply, 5));
    EXPECT_FALSE(f.line.SendAndReceive(msg::StatusPoll(1), 12, reply, 5));
    EXPECT_TRUE(f.dev->written.empty());
    EXPECT_EQ(f.line.lastStatus(), ExchangeStatus::PortClosed);
}

TEST(Messages, FramesOfTheLegacyLine)
{
    const struct {
        std::string got, want;
    } cases[] = {
        {msg::StatusPoll(26), "%1AN\r"},
        {msg::SettingsQuery(64), "%40M\r"},
        {msg::IdentityQuery(10), "%0AA\r"},
        {msg::VersionStatusQuery(1), "%01B\r"},
        {msg::ReleaseCommand(), "#00A0\r"},
        {msg::ConnectCommand(0), "#00A1\r"},
        {msg::MuteCommand(12, true), "#0CB1\r"},
        {msg::MuteCommand(12, false), "#0CB0\r"},
        {msg::QorStartCommand(3), "%03O\r"},
        {*msg::GroupChannelCommand(3, 2, 16), "#03D20\r"},
        {*msg::SquelchCommand(3, 99), "#03F63\r"},
        {*msg::TuneCommand(3, 0x2A3F), "#03K2A3F\r"},
        {*msg::AddressCommand(3, 26), "#03L1A\r"},
        {*msg::BaudRateCommand(9600), "#00H17\r"},
        {*msg::BaudRateCommand(38400), "#00H05\r"},
        {*msg::DisplayModeCommand(5), "#00O5\r"},
        {msg::DetailCloseCommand(3), "#03NS\r"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want);
    EXPECT_FALSE(msg::NameCommand(3, "AB#DEF"));
    EXPECT_FALSE(msg::NameCommand(3, "SHORT"));
    EXPECT_FALSE(msg::SquelchCommand(3, 100));
    EXPECT_FALSE(msg::BaudRateCommand(19200));
    EXPECT_FALSE(msg::GroupChannelCommand(3, 16, 1));
}

TEST(Messages, FramesTheDetailPageSends)
{
    const struct {
        std::string got, want;
    } cases[] = {
        {*msg::GroupChannelCommand(7, 3, 16), "#07D30\r"},
        {*msg::GroupChannelCommand(26, 11, 10), "#1ADBA\r"},
        {*msg::GroupChannelCommand(7, 1, 1), "#07D11\r"},
        {*msg::TuneCommand(7, 0x546B), "#07K546B\r"},
        {msg::MuteCommand(7, true), "#07B1\r"},
        {msg::MuteCommand(7, false), "#07B0\r"},
        {*msg::NameCommand(64, "MIC1  "), "#40CMIC1  \r"},
        {msg::AddressQuery(26), "%1AL\r"},
        {*msg::AddressCommand(7, 26), "#07L1A\r"},
        {msg::DetailCloseCommand(7), "#07NS\r"},
        {msg::StatusPoll(7), "%07N\r"},
        {*msg::ScanStepCommand(7, 0x3F36), "#07E3F36\r"},
        {*msg::SquelchCommand(7, 99), "#07F63\r"},
        {msg::QorStartCommand(7), "%07O\r"},
        {msg::ConnectCommand(7), "#07A1\r"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Messages, BaudRateCodes)
{
    EXPECT_EQ(msg::BaudRateCommand(115200), "#00H01\r");
    EXPECT_EQ(msg::BaudRateCommand(57600), "#00H03\r");
    EXPECT_EQ(msg::BaudRateCommand(38400), "#00H05\r");
    EXPECT_EQ(msg::BaudRateCommand(9600), "#00H17\r");
    EXPECT_FALSE(msg::BaudRateCommand(4800));
    // Each code is 230400 / rate - 1 in two hexadecimal digits.
    for (int rate : {115200, 57600, 38400, 9600}) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", 230400 / rate - 1);
        EXPECT_EQ(msg::BaudRateCommand(rate), "#00H" + std::string(hex) + "\r");
    }
}
