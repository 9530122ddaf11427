#include "legacy/line/legacyline.h"
#include "legacy/line/legacymessages.h"
#include "tests/legacy/scripteddevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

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

// What arrives after a status poll of 07 on each try, and what the exchange
// makes of it.
struct PollCase {
    const char *what;
    std::string line;
    bool ok;
    int tries;
    ExchangeStatus status;
};

template <std::size_t N> void ExpectPollOutcomes(const PollCase (&cases)[N])
{
    for (const auto &c : cases) {
        Fixture f;
        f.dev->answer = [&](const std::string &) { return c.line; };
        std::string reply;
        EXPECT_EQ(f.line.SendAndReceive(msg::StatusPoll(7), 12, reply, 5, msg::StatusReplyFields()), c.ok) << c.what;
        EXPECT_EQ(reply, c.ok ? Status07 : std::string()) << c.what;
        EXPECT_EQ(f.line.lastTries(), c.tries) << c.what;
        EXPECT_EQ(f.line.lastStatus(), c.status) << c.what;
    }
}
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
        {"cut before CR", "$07" "9A5048", 3, false, ExchangeStatus::Short},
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

TEST(Exchange, WhatStandsBeforeTheAnswerIsDroppedWithinTheTry)
{
    // Bytes in front of 07's answer: the tail of a late reply of 05, junk,
    // a reply of another receiver, a "$" alone. The answer behind them
    // counts in the same try.
    const PollCase cases[] = {
        {"late tail of 05", "9A504814\r" + Status07, true, 1, ExchangeStatus::Answered},
        {"junk", std::string("\x7F?\xFFx\0", 5) + Status07, true, 1, ExchangeStatus::Answered},
        {"reply of 08 first", "$08" "9A504814\r" + Status07, true, 1, ExchangeStatus::Answered},
        {"a dollar and its address cut", "$0$$07" "9A504814\r", true, 1, ExchangeStatus::Answered},
        {"twice", Status07 + Status07, true, 1, ExchangeStatus::Answered},
        {"junk only", "9A504814\r9A504814\r", false, 3, ExchangeStatus::Foreign},
        {"junk then a cut answer", "xx$07" "9A50", false, 3, ExchangeStatus::Short},
    };
    ExpectPollOutcomes(cases);
}

TEST(Exchange, AWholeReplyCountsWhateverFollowsIt)
{
    // Another receiver lets a stray byte out now and then; it may land right
    // behind 07's answer. A reply whose CR stands at its length and whose
    // fields convert is taken and what follows is dropped; without the CR
    // there, more bytes behind it mean the reply is not whole.
    const PollCase cases[] = {
        {"one junk byte behind", Status07 + "\x7F", true, 1, ExchangeStatus::Answered},
        {"junk before and behind", "9A" + Status07 + "9A", true, 1, ExchangeStatus::Answered},
        {"a NUL behind", Status07 + std::string(1, '\0'), true, 1, ExchangeStatus::Answered},
        {"a CR behind", Status07 + "\r", true, 1, ExchangeStatus::Answered},
        {"a reply of 08 behind", Status07 + "$08" "9A504814\r", true, 1, ExchangeStatus::Answered},
        {"a byte where the CR belongs", "$07" "9A504814x\r", false, 3, ExchangeStatus::Long},
        {"junk inside the reply", "$07" "9A5\x7F" "04814\r", false, 3, ExchangeStatus::Long},
        {"whole but a field not hex, junk behind", "$07" "9A5G4814\r\x7F", false, 3, ExchangeStatus::BadField},
    };
    ExpectPollOutcomes(cases);
}

TEST(Exchange, WhatFollowsAnAnswerNeverReachesTheNextExchange)
{
    // 07's answer comes with the start of another reply of 07 behind it
    // (a receiver repeating itself); the next poll must get its own answer,
    // not that leftover.
    Fixture f;
    const std::string second = "$07" "10203040\r";
    int n = 0;
    f.dev->answer = [&](const std::string &) { return n++ == 0 ? Status07 + "$07FF" : second; };
    std::string reply;
    ASSERT_TRUE(f.line.SendAndReceive(msg::StatusPoll(7), 12, reply, 5, msg::StatusReplyFields()));
    EXPECT_EQ(reply, Status07);
    ASSERT_TRUE(f.line.SendAndReceive(msg::StatusPoll(7), 12, reply, 5, msg::StatusReplyFields()));
    EXPECT_EQ(reply, second);
    EXPECT_EQ(f.line.lastTries(), 1);
    EXPECT_EQ(f.dev->written.size(), 2u);
}

namespace {
// The scripted device on a clock of its own: a read from an empty line moves
// the clock on by the read's time-out instead of sleeping, and every write is
// stamped with the time it went out.
struct ClockedDevice : ScriptedDevice {
    std::int64_t nowMs = 0;
    std::vector<std::int64_t> writtenAt;
    bool write(const std::string &bytes) override
    {
        writtenAt.push_back(nowMs);
        return ScriptedDevice::write(bytes);
    }
    ReadResult readByte(char &out) override
    {
        if (opened && input.empty()) {
            nowMs += std::max(readTimeout, 1);
            return ReadResult::Timeout;
        }
        return ScriptedDevice::readByte(out);
    }
    // How long each try listened: from its write to the next one, the last
    // to the end of the exchange.
    std::vector<std::int64_t> tryLengths() const
    {
        std::vector<std::int64_t> out;
        for (std::size_t i = 0; i < writtenAt.size(); ++i)
            out.push_back((i + 1 < writtenAt.size() ? writtenAt[i + 1] : nowMs) - writtenAt[i]);
        return out;
    }
};
struct ClockedFixture {
    ClockedDevice *dev;
    LegacyLine line;
    ClockedFixture() : dev(new ClockedDevice), line(std::unique_ptr<platform::SerialDevice>(dev))
    {
        line.setClock([d = dev] { return d->nowMs; });
        line.setRetry(2);
        line.open();
    }
};
} // namespace

TEST(Exchange, ASpoiltReplyEndsItsTryAndTheNextGoesOutAtOnce)
{
    // A neighbour's junk byte lands inside 07's reply. 07 has answered and
    // will not answer again in this try: the retry goes out at once, not a
    // time-out later, when it would meet the neighbour's rhythm at the same
    // moment again.
    ClockedFixture f;
    int n = 0;
    f.dev->answer = [&](const std::string &) {
        return n++ == 0 ? std::string("$07" "9A5x04814\r") + "x" : Status07;
    };
    std::string reply;
    ASSERT_TRUE(f.line.SendAndReceive(msg::StatusPoll(7), 12, reply, 250, msg::StatusReplyFields()));
    EXPECT_EQ(reply, Status07);
    EXPECT_EQ(f.line.lastTries(), 2);
    ASSERT_EQ(f.dev->writtenAt.size(), 2u);
    EXPECT_LT(f.dev->writtenAt[1], 250) << "the retry waited for the spoilt try's time-out";
}

TEST(Exchange, WhatEachTryDoesWithASpoiltReply)
{
    // The forms a reply of 07 can come in, each on every try. A reply of 07
    // that is over but spoilt ends its try; a reply of 07 behind a spoilt one
    // or behind noise shaped like its start still counts in the same try;
    // a try without 07's reply, or with only a cut one, waits its time-out.
    const int timeout = 250;
    const struct {
        const char *what;
        std::string line; // what arrives after the poll, on each try
        bool ok;
        int tries;
        ExchangeStatus status;
        bool fullWait; // each try listens to its time-out
    } cases[] = {
        {"junk inside", "$07" "9A5x04814\r", false, 3, ExchangeStatus::Long, false},
        {"junk inside, chatter behind", "$07" "9A5x04814\rxxxx", false, 3, ExchangeStatus::Long, false},
        {"a field not hex", "$07" "9A5G4814\r", false, 3, ExchangeStatus::BadField, false},
        {"CR before its length", "$07" "9A50\r", false, 3, ExchangeStatus::Short, false},
        {"CR one late", "$07" "9A504814x\r", false, 3, ExchangeStatus::Long, false},
        {"junk between its dollar and address", "$x07" "9A504814\r", false, 3, ExchangeStatus::Long, false},
        {"junk inside its address", "$0x7" "9A504814\r", false, 3, ExchangeStatus::Long, false},
        {"CR lost, chatter behind", "$07" "9A504814" "xxx", false, 3, ExchangeStatus::Long, false},
        {"cut, nothing behind", "$07" "9A50", false, 3, ExchangeStatus::Short, true},
        {"another address", "$08" "9A504814\r", false, 3, ExchangeStatus::Foreign, true},
        {"silent", "", false, 3, ExchangeStatus::Silent, true},
        {"its start as noise, then the answer", "$07x" + Status07, true, 1, ExchangeStatus::Answered, false},
        {"a spoilt reply, then the answer", "$07" "9A5G4814\r" + Status07, true, 1, ExchangeStatus::Answered, false},
        {"its start and a CR, then the answer", "$07\r" + Status07, true, 1, ExchangeStatus::Answered, false},
    };
    for (const auto &c : cases) {
        ClockedFixture f;
        f.dev->answer = [&](const std::string &) { return c.line; };
        std::string reply;
        EXPECT_EQ(f.line.SendAndReceive(msg::StatusPoll(7), 12, reply, timeout, msg::StatusReplyFields()), c.ok)
            << c.what;
        EXPECT_EQ(reply, c.ok ? Status07 : std::string()) << c.what;
        EXPECT_EQ(f.line.lastTries(), c.tries) << c.what;
        EXPECT_EQ(static_cast<int>(f.dev->written.size()), c.tries) << c.what;
        EXPECT_EQ(f.line.lastStatus(), c.status) << c.what;
        if (c.ok)
            continue;
        const auto lengths = f.dev->tryLengths();
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            if (c.fullWait)
                EXPECT_GE(lengths[i], timeout) << c.what << ", try " << i + 1 << " gave up early";
            else
                EXPECT_LT(lengths[i], timeout) << c.what << ", try " << i + 1 << " listened on";
        }
    }
}

namespace {
// A line that never stops delivering bytes, one every byte time of 115200
// baud, on a clock of its own: the time a try takes is what the line was
// asked to wait plus what it delivered.
struct EndlessLine : platform::SerialDevice {
    std::string pattern;          // repeated for ever
    std::int64_t nowUs = 0;
    int readTimeoutMs = 0;
    std::vector<std::int64_t> writesAtUs;
    std::size_t at = 0;
    bool opened = false;
    bool open(const std::string &) override { return opened = true; }
    bool configure(const platform::LineSettings &) override { return true; }
    void setReadTimeout(int ms) override { readTimeoutMs = ms; }
    bool isOpen() const override { return opened; }
    void close() override { opened = false; }
    bool purgeInput() override { return true; }
    bool write(const std::string &) override
    {
        writesAtUs.push_back(nowUs);
        return true;
    }
    ReadResult readByte(char &out) override
    {
        if (nowUs > 60'000'000) // a minute of line time: the exchange never ended
            return ReadResult::Failed;
        nowUs += 87;
        out = pattern[at++ % pattern.size()];
        return ReadResult::Byte;
    }
};
} // namespace

TEST(Exchange, NoTryOutlastsItsTimeOutWhateverTheLineCarries)
{
    // Noise without end, a receiver's reply buried in junk without end, and
    // replies of 07 each spoilt by the next: every try ends at its time-out
    // by the line's own clock, and the exchange after retry + 1 of them.
    const struct {
        const char *what;
        std::string pattern;
        ExchangeStatus status;
    } cases[] = {
        {"noise", std::string("\x7F?\xFFx\0U\xAA~", 8), ExchangeStatus::Foreign},
        {"another receiver chattering", "$08" "9A504814\r", ExchangeStatus::Foreign},
        {"answers back to back", Status07.substr(0, 11), ExchangeStatus::Long},
    };
    for (const auto &c : cases) {
        for (int timeout : {50, 250}) {
            auto *dev = new EndlessLine;
            dev->pattern = c.pattern;
            LegacyLine line {std::unique_ptr<platform::SerialDevice>(dev)};
            line.setClock([dev] { return dev->nowUs / 1000; });
            line.setRetry(2);
            ASSERT_TRUE(line.open());
            std::string reply;
            EXPECT_FALSE(line.SendAndReceive(msg::StatusPoll(7), 12, reply, timeout, msg::StatusReplyFields()))
                << c.what;
            EXPECT_EQ(line.lastStatus(), c.status) << c.what;
            ASSERT_EQ(dev->writesAtUs.size(), 3u) << c.what;
            dev->writesAtUs.push_back(dev->nowUs);
            for (std::size_t i = 1; i < dev->writesAtUs.size(); ++i) {
                const std::int64_t tookUs = dev->writesAtUs[i] - dev->writesAtUs[i - 1];
                // The clock reads whole milliseconds: a try may run into the
                // millisecond its time-out ends in.
                EXPECT_LE(tookUs, (timeout + 2) * 1000) << c.what << ", try " << i;
                EXPECT_GE(tookUs, timeout * 1000) << c.what << ", try " << i << " gave up early";
            }
        }
    }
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
