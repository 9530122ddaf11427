#include "legacy/line/legacyline.h"
#include "legacy/line/legacymessages.h"
#include "legacy/line/module1.h"
#include "legacy/line/polling.h"
#include "tests/legacy/scripteddevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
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

TEST(Exchange, ASpoiltReplyEndsItsTryOnceTheLineIsQuiet)
{
    // A neighbour's junk byte lands inside 07's reply. 07 has answered and
    // will not answer again in this try: the retry goes out once the line
    // has been quiet for a moment, not a time-out later, when it would meet
    // the neighbour's rhythm at the same moment again.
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

TEST(Exchange, ASettingsReplyWholeToItsLengthCountsWhateverItsNameHolds)
{
    // A receiver's name may hold any byte, a CR too (set by other means
    // than this program). A settings reply that has arrived to its length
    // with its CR there is whole; a CR where a field must convert spoils
    // the reply, and one that comes with nothing behind it leaves a cut
    // reply that waits out its try.
    const std::string tail = "24" "695F" "14" "00" "8CCCCCCCC000" "695A" "04B0" "0" "\r";
    const int timeout = 100;
    const struct {
        const char *what;
        std::string line; // what arrives after the query, on each try
        bool ok;
        int tries;
        ExchangeStatus status;
        bool fullWait; // each try listens to its time-out
    } cases[] = {
        {"a CR inside the name", "$03" "AB\rCDE" + tail, true, 1, ExchangeStatus::Answered, false},
        {"a name of CRs", "$03" "\r\r\r\r\r\r" + tail, true, 1, ExchangeStatus::Answered, false},
        {"a CR at the name's end", "$03" "ABCDE\r" + tail, true, 1, ExchangeStatus::Answered, false},
        {"a CR in the name, junk behind", "$03" "AB\rCDE" + tail + "\x7F", true, 1, ExchangeStatus::Answered,
         false},
        {"a CR in the name, cut there", "$03" "AB\r", false, 3, ExchangeStatus::Short, true},
        {"a CR in the group digit", "$03" "LEAD 1" "\r" + tail.substr(1), false, 3, ExchangeStatus::Short, false},
        {"a CR in the name, junk inside", "$03" "AB\rC\x7F" "DE" + tail, false, 3, ExchangeStatus::Long, false},
    };
    for (const auto &c : cases) {
        ClockedFixture f;
        f.dev->answer = [&](const std::string &) { return c.line; };
        std::string reply;
        EXPECT_EQ(f.line.SendAndReceive(msg::SettingsQuery(3), msg::SettingsReplyLength, reply, timeout,
                                        msg::SettingsReplyFields()),
                  c.ok)
            << c.what;
        EXPECT_EQ(reply, c.ok ? c.line.substr(0, msg::SettingsReplyLength) : std::string()) << c.what;
        EXPECT_EQ(f.line.lastTries(), c.tries) << c.what;
        EXPECT_EQ(f.line.lastStatus(), c.status) << c.what;
        for (const auto length : f.dev->tryLengths()) {
            if (c.fullWait)
                EXPECT_GE(length, timeout) << c.what << ": a try gave up early";
            else
                EXPECT_LT(length, timeout) << c.what << ": a try listened on";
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

namespace {
// A legacy line on a clock of its own (microseconds) on which every byte
// arrives at its moment: each receiver answers a command after a 3 ms
// turnaround, one byte every byte time of 115200 baud, and interference
// puts junk bytes on the line wherever they fall, inside a reply too. A
// read waits on that clock, so a test never depends on the machine's speed.
struct TimedLine : platform::SerialDevice {
    static constexpr std::int64_t ByteUs = 87;
    static constexpr std::int64_t TurnaroundUs = 3000;
    std::int64_t nowUs = 0;
    int readTimeoutMs = 0;
    bool opened = false;
    // The reply of each frame written ("" for none).
    std::function<std::string(const std::string &)> answer;
    // Interference started by each reply of one receiver: a junk byte every
    // `everyUs` for `forUs`, the first one `everyUs` after the reply's end.
    int burstAfter = 0;
    std::int64_t everyUs = 0, forUs = 0;
    // The junk keeps one rhythm throughout (a neighbour keying up), rather
    // than starting afresh with each reply (a burst).
    bool keepRhythm = false;
    std::int64_t rhythmFromUs = -1;
    std::multimap<std::int64_t, char> arrivals; // bytes still on their way
    std::vector<std::pair<std::int64_t, std::string>> writes;
    int junkInsideReplies = 0;                   // replies a junk byte landed in

    bool open(const std::string &) override { return opened = true; }
    bool configure(const platform::LineSettings &) override { return true; }
    void setReadTimeout(int ms) override { readTimeoutMs = ms; }
    bool isOpen() const override { return opened; }
    void close() override { opened = false; }
    bool purgeInput() override
    {
        arrivals.erase(arrivals.begin(), arrivals.upper_bound(nowUs));
        return true;
    }
    bool write(const std::string &bytes) override
    {
        writes.emplace_back(nowUs, bytes);
        const std::string reply = answer ? answer(bytes) : std::string();
        if (reply.empty())
            return true;
        const std::int64_t start = nowUs + static_cast<std::int64_t>(bytes.size()) * ByteUs + TurnaroundUs;
        const std::int64_t end = start + static_cast<std::int64_t>(reply.size()) * ByteUs;
        // Junk due with a byte of the reply comes before it: inside from
        // the second byte to the CR.
        junkInsideReplies += std::any_of(arrivals.upper_bound(start + ByteUs), arrivals.upper_bound(end),
                                         [](const auto &a) { return a.second == '\x7F'; });
        for (std::size_t i = 0; i < reply.size(); ++i)
            arrivals.emplace(start + static_cast<std::int64_t>(i + 1) * ByteUs, reply[i]);
        if (everyUs > 0 && bytes.compare(1, 2, kvt::msg::StatusPoll(burstAfter).substr(1, 2)) == 0) {
            // A later reply starts the burst again; a keeping rhythm only
            // goes on for longer.
            for (auto it = arrivals.upper_bound(end); it != arrivals.end();)
                it = it->second == '\x7F' ? arrivals.erase(it) : std::next(it);
            if (!keepRhythm || rhythmFromUs < 0)
                rhythmFromUs = end;
            for (std::int64_t t = end + everyUs - (end - rhythmFromUs) % everyUs; t <= end + forUs; t += everyUs)
                arrivals.emplace(t, '\x7F');
        }
        return true;
    }
    ReadResult readByte(char &out) override
    {
        if (!opened)
            return ReadResult::Failed;
        if (nowUs > 600'000'000) // ten minutes of line time: the exchange never ended
            return ReadResult::Failed;
        // A read that finds nothing costs a little time, even without a wait.
        const std::int64_t until = nowUs + std::max<std::int64_t>(readTimeoutMs * 1000LL, 100);
        if (arrivals.empty() || arrivals.begin()->first > until) {
            nowUs = until;
            return ReadResult::Timeout;
        }
        nowUs = std::max(nowUs, arrivals.begin()->first);
        out = arrivals.begin()->second;
        arrivals.erase(arrivals.begin());
        return ReadResult::Byte;
    }
    // Moments the frame went out, in milliseconds.
    std::vector<double> writesOf(const std::string &frame) const
    {
        std::vector<double> out;
        for (const auto &[at, bytes] : writes)
            if (bytes == frame)
                out.push_back(static_cast<double>(at) / 1000.0);
        return out;
    }
};

// Every receiver of `addresses` answers its status poll with the same
// levels; none answers after it has fallen silent.
std::function<std::string(const std::string &)> StatusAnswers(std::vector<int> addresses,
                                                              std::shared_ptr<std::vector<int>> silent = {})
{
    return [addresses, silent](const std::string &cmd) {
        for (int a : addresses) {
            const bool quiet = silent && std::count(silent->begin(), silent->end(), a);
            if (cmd == msg::StatusPoll(a) && !quiet)
                return "$" + cmd.substr(1, 2) + "9A504814\r";
        }
        return std::string();
    };
}

LegacyLine &OnTimedLine(TimedLine *dev)
{
    ResetModule1(std::unique_ptr<platform::SerialDevice>(dev));
    LegacyLine &line = *module1().MSComm1;
    line.setClock([dev] { return dev->nowUs / 1000; });
    line.setRetry(2);
    EXPECT_TRUE(line.open());
    return line;
}
} // namespace

TEST(Exchange, ABurstShorterThanTheTimeOutSpoilsOnlyTheTriesItMeets)
{
    // The receiver at 03 is followed by interference on the line, a junk
    // byte every millisecond for a while after each of its replies; the
    // poll of 07 that follows at once gets its reply hit inside. The retry
    // waits for the burst to end (never longer than the time-out) and is
    // answered; a burst as long as three time-outs leaves every try its
    // whole time-out and no more.
    const struct {
        const char *what;
        std::int64_t everyUs, forUs;
        bool ok;
        ExchangeStatus status;
    } cases[] = {
        {"a dense burst of 10 ms", 1000, 10'000, true, ExchangeStatus::Answered},
        {"a dense burst of 25 ms", 1000, 25'000, true, ExchangeStatus::Answered},
        {"a dense burst of 30 ms", 1000, 30'000, true, ExchangeStatus::Answered},
        {"a burst of 30 ms, a byte every 2 ms", 2000, 30'000, true, ExchangeStatus::Answered},
        {"a burst of 200 ms", 1000, 200'000, true, ExchangeStatus::Answered},
        {"interference longer than every try", 1000, 800'000, false, ExchangeStatus::Long},
    };
    for (const auto &c : cases) {
        auto *dev = new TimedLine;
        dev->answer = StatusAnswers({3, 7});
        dev->burstAfter = 3;
        dev->everyUs = c.everyUs;
        dev->forUs = c.forUs;
        LegacyLine &line = OnTimedLine(dev);
        std::string reply;
        ASSERT_TRUE(line.SendAndReceive(msg::StatusPoll(3), 12, reply, 250, msg::StatusReplyFields())) << c.what;
        const double burstEndMs = static_cast<double>(dev->nowUs + c.forUs) / 1000.0;
        EXPECT_EQ(line.SendAndReceive(msg::StatusPoll(7), 12, reply, 250, msg::StatusReplyFields()), c.ok) << c.what;
        EXPECT_EQ(line.lastStatus(), c.status) << c.what;
        EXPECT_GE(dev->junkInsideReplies, 1) << c.what << ": the burst never hit a reply";
        const auto tries = dev->writesOf(msg::StatusPoll(7));
        ASSERT_GE(tries.size(), 2u) << c.what;
        ASSERT_LE(tries.size(), 3u) << c.what;
        for (std::size_t i = 1; i < tries.size(); ++i) {
            const double gap = tries[i] - tries[i - 1];
            EXPECT_LE(gap, 252) << c.what << ": try " << i + 1 << " waited past the time-out";
            if (tries[i - 1] + 250 < burstEndMs) {
                EXPECT_GE(gap, 250) << c.what << ": try " << i + 1 << " went out inside the burst";
            } else {
                EXPECT_GT(tries[i], burstEndMs) << c.what << ": try " << i + 1 << " went out inside the burst";
            }
        }
        if (c.ok) {
            EXPECT_LE(tries.back(), burstEndMs + 10) << c.what << ": the retry waited long after the burst";
        }
    }
}

TEST(Poll, AReceiverBesideInterferenceStaysOnlineAndOneThatFallsSilentGoesOffline)
{
    // Four receivers polled pass after pass, on the line's own clock; after
    // every reply of 03 the line carries interference that lands inside the
    // replies of the receivers polled next. A dense burst shorter than the
    // time-out, and a neighbour that keys up every 10 ms for 1.5 s, cost a
    // retry now and then and take nobody offline; 40, fallen silent, still
    // goes offline after its three tries of a whole time-out each.
    const struct {
        const char *what;
        std::int64_t everyUs, forUs;
        bool keepRhythm;
    } cases[] = {
        {"a dense burst of 10 ms", 1000, 10'000, false},
        {"a dense burst of 25 ms", 1000, 25'000, false},
        {"a dense burst of 30 ms", 1000, 30'000, false},
        {"a byte every 10 ms for 1.5 s", 10'000, 1'500'000, true},
    };
    for (const auto &c : cases) {
        auto *dev = new TimedLine;
        auto silent = std::make_shared<std::vector<int>>();
        dev->answer = StatusAnswers({1, 3, 4, 64}, silent);
        dev->burstAfter = 3;
        dev->everyUs = c.everyUs;
        dev->forUs = c.forUs;
        dev->keepRhythm = c.keepRhythm;
        OnTimedLine(dev);
        Module1 &m = module1();
        m.Retry = 2;
        m.ReceiverTable.assign(MaxPanels, ReceiverRecord {});
        const int addresses[] = {1, 3, 4, 64};
        for (int i = 0; i < 4; ++i) {
            m.ReceiverTable[static_cast<size_t>(i)].Address = addresses[i];
            m.ReceiverTable[static_cast<size_t>(i)].Online = true;
        }
        m.ReceiverCount = 4;
        std::vector<int> offline;
        PollHooks poll;
        poll.wentOffline = [&](int i) { offline.push_back(i); };
        constexpr int Passes = 200;
        for (int pass = 0; pass < Passes && offline.empty(); ++pass)
            PollAllReceivers(poll);
        EXPECT_TRUE(offline.empty()) << c.what << ": entry " << offline.front() << " went offline";
        EXPECT_GE(dev->junkInsideReplies, 10) << c.what << ": the interference hardly hit a reply";

        // 40 stops answering: its next poll is its last.
        silent->push_back(64);
        dev->writes.clear();
        PollAllReceivers(poll);
        EXPECT_EQ(offline, std::vector<int>({3})) << c.what;
        const auto tries = dev->writesOf(msg::StatusPoll(64));
        ASSERT_EQ(tries.size(), 3u) << c.what;
        EXPECT_GE(tries[1] - tries[0], 250) << c.what;
        EXPECT_GE(tries[2] - tries[1], 250) << c.what;
        EXPECT_GE(dev->nowUs / 1000.0 - tries[2], 250) << c.what;
        PollAllReceivers(poll);
        EXPECT_TRUE(dev->writesOf(msg::StatusPoll(64)).size() == 3u) << c.what << ": polled while offline";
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
