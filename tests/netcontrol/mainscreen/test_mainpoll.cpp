// The round-robin poll, the offline rule, re-activation and the mute toggle
// against the simulator.
#include "netcontrol/link/comlink.h"
#include "common/framing.h"
#include "netcontrol/mainscreen/polling.h"
#include "netcontrol/link/receivertable.h"
#include "tests/netcontrol/simline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

struct Recorder : PollView, ReceiverTableListener {
    std::vector<int> offline, online, addressErrors;
    std::vector<std::string> glyphs;
    std::map<int, K26PanelLevels> k26;
    std::map<int, M4bPanelLevels> m4b;
    void MarkOffline(int slot) override { offline.push_back(slot); }
    void MarkOnline(int slot) override { online.push_back(slot); }
    void SetSpeakerGlyph(const std::string &t) override { glyphs.push_back(t); }
    void ShowK26Levels(int slot, const K26PanelLevels &l) override { k26[slot] = l; }
    void ShowM4bLevels(int slot, const M4bPanelLevels &l) override { m4b[slot] = l; }
    void ReceiverAddressError(int slot) override { addressErrors.push_back(slot); }
};

struct PollTest : ::testing::Test {
    SimLine line;
    ComLink link;
    ReceiverTable table {link};
    Recorder view;
    MainPoll poll {link, table, view};
    sim::Simulator *sim = nullptr;

    // Receivers at the given addresses, in those slots, port open.
    void Bank(const std::vector<std::pair<sim::Family, int>> &rx)
    {
        sim::Bank bank;
        int slot = 0;
        for (const auto &[family, address] : rx) {
            bank.add(sim::makeReceiver(family, address, family == sim::Family::K26 ? "1.20" : "2.03", "RX"));
            ++slot;
            table.RxAddress[size_t(slot)] = frame::decimalAddress(address);
        }
        table.ReceiverCount = slot;
        sim = &line.add(std::move(bank), "COM3");
        ASSERT_TRUE(link.OpenPort("COM3", ComLink::ScanTimeoutMs));
        table.setListener(&view);
    }
    std::vector<std::string> Sent() { return SimLine::sent(*sim); }
};

} // namespace

TEST_F(PollTest, ThreeVisitsPerTickAndTheWrapCostsOne)
{
    Bank({{sim::Family::K26, 1}, {sim::Family::K26, 2}, {sim::Family::K26, 3}, {sim::Family::K26, 4},
          {sim::Family::K26, 5}});
    poll.PollCursor = 5;
    poll.Tick();
    EXPECT_EQ(Sent(), (std::vector<std::string> {"%05A\r", "%05N\r", "%01A\r", "%01N\r"}));
    EXPECT_EQ(poll.PollCursor, 2);
    sim->clearLog();
    poll.Tick();
    EXPECT_EQ(Sent(), (std::vector<std::string> {"%02A\r", "%02N\r", "%03A\r", "%03N\r", "%04A\r", "%04N\r"}));
    EXPECT_EQ(view.k26.size(), 5u);
}

TEST_F(PollTest, OfflineSlotsArePassedOverWithoutAnExchange)
{
    Bank({{sim::Family::K26, 1}, {sim::Family::K26, 2}, {sim::Family::K26, 3}, {sim::Family::K26, 4}});
    table.RxOffline[2] = table.RxOffline[3] = 1;
    poll.Tick();
    EXPECT_EQ(Sent(), (std::vector<std::string> {"%01A\r", "%01N\r"}));
    EXPECT_EQ(poll.PollCursor, 4);
}

TEST_F(PollTest, AnswerOnTheThirdStatusPollKeepsTheReceiverOnline)
{
    Bank({{sim::Family::K26, 3}});
    sim->addFault(sim::Fault::silent(3, "%N", 2));
    poll.Visit();
    EXPECT_EQ(Sent(), (std::vector<std::string> {"%03A\r", "%03N\r", "%03N\r", "%03N\r"}));
    EXPECT_EQ(table.RxOffline[1], 0);
    EXPECT_TRUE(view.offline.empty());
    EXPECT_EQ(view.k26.count(1), 1u);
}

TEST_F(PollTest, ThreeSilencesPutItOfflineAndDoubleClickBringsItBack)
{
    Bank({{sim::Family::K26, 3}, {sim::Family::M4b, 17}});
    const int silent = sim->addFault(sim::Fault::silent(3, "%N"));
    poll.Visit();
    EXPECT_EQ(table.RxOffline[1], 1);
    EXPECT_EQ(view.offline, std::vector<int> {1});
    EXPECT_EQ(view.k26.count(1), 0u);

    // Not polled again: a full round only asks 17.
    sim->clearLog();
    poll.Tick();
    poll.Tick();
    for (const auto &l : Sent())
        EXPECT_EQ(l.substr(0, 3), "%17") << l;

    // Re-activation needs the mouse over a used slot.
    sim->removeFault(silent);
    sim->clearLog();
    table.SelectedIndex = 1;
    table.SelectedAddress.clear();
    EXPECT_FALSE(poll.Reactivate(1));
    EXPECT_TRUE(Sent().empty());
    table.SelectedAddress = "03";
    EXPECT_TRUE(poll.Reactivate(1));
    EXPECT_EQ(Sent(), std::vector<std::string> {"#03A1\r"});
    EXPECT_EQ(table.RxOffline[1], 0);
    EXPECT_EQ(view.online, std::vector<int> {1});

    // On an online receiver a double-click sends nothing.
    sim->clearLog();
    EXPECT_FALSE(poll.Reactivate(1));
    EXPECT_TRUE(Sent().empty());

    // Polled again at its next visit.
    poll.PollCursor = 1;
    poll.Visit();
    EXPECT_EQ(Sent().front(), "%03A\r");
}

// A status reply counts only when it is this receiver's whole, well-formed
// answer; a bad one is no answer for that try. Three bad tries put the
// receiver offline with nothing of the bad replies shown; a bad reply before
// a good one costs a try and nothing else.
TEST_F(PollTest, OnlyTheReceiversOwnWellFormedStatusReplyCounts)
{
    const struct {
        const char *what;
        sim::Fault fault;
    } cases[] = {
        {"non-hex field", sim::Fault::nonHex(3, "%N", -1, 6)},
        {"non-hex last field", sim::Fault::nonHex(3, "%N", -1, 11)},
        {"another receiver's address", sim::Fault::wrongAddressed(3, 4, "%N")},
        {"cut short (no CR)", sim::Fault::truncated(3, "%N", -1, 7)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SimLine fresh;
        ComLink freshLink;
        ReceiverTable t {freshLink};
        Recorder v;
        MainPoll p {freshLink, t, v};
        sim::Bank bank;
        bank.add(sim::makeReceiver(sim::Family::K26, 3, "1.20", "RX"));
        bank.add(sim::makeReceiver(sim::Family::K26, 4, "1.20", "RX"));
        auto &s = fresh.add(std::move(bank), "COM3");
        ASSERT_TRUE(freshLink.OpenPort("COM3", ComLink::ScanTimeoutMs));
        t.setListener(&v);
        t.RxAddress[1] = "03";
        t.RxAddress[2] = "04";
        t.ReceiverCount = 2;

        const int id = s.addFault(c.fault);
        p.Visit();
        EXPECT_EQ(SimLine::sent(s), (std::vector<std::string> {"%03A\r", "%03N\r", "%03N\r", "%03N\r"}));
        EXPECT_EQ(t.RxOffline[1], 1);
        EXPECT_EQ(v.offline, std::vector<int> {1});
        EXPECT_EQ(v.k26.count(1), 0u) << "a bad reply was shown as levels";

        // The next receiver is polled as ever.
        p.Visit();
        EXPECT_EQ(v.k26.count(2), 1u);
        EXPECT_EQ(t.RxOffline[2], 0);

        // One bad reply, then good ones: online, showing the good one.
        s.removeFault(id);
        auto once = c.fault;
        once.count = 1;
        s.addFault(once);
        t.RxOffline[1] = 0;
        v.offline.clear();
        s.clearLog();
        p.PollCursor = 1;
        p.Visit();
        EXPECT_EQ(SimLine::sent(s), (std::vector<std::string> {"%03A\r", "%03N\r", "%03N\r"}));
        EXPECT_EQ(t.RxOffline[1], 0);
        EXPECT_TRUE(v.offline.empty());
        ASSERT_EQ(v.k26.count(1), 1u);
        EXPECT_EQ(v.k26[1].batteryOff, false);
    }
}

// Bytes in front of the receiver's reply on the same line (noise, a cut
// "$0") do not cost the reply: it is read from its "$" and address, at the
// first try.
TEST_F(PollTest, JunkInFrontOfTheStatusReplyCostsNoTry)
{
    for (const char *junk : {"$0", "\x7F?", "$", "$03"}) {
        SCOPED_TRACE(junk);
        SimLine fresh;
        ComLink freshLink;
        ReceiverTable t {freshLink};
        Recorder v;
        MainPoll p {freshLink, t, v};
        sim::Bank bank;
        bank.add(sim::makeReceiver(sim::Family::K26, 3, "1.20", "RX"));
        auto &s = fresh.add(std::move(bank), "COM3");
        ASSERT_TRUE(freshLink.OpenPort("COM3", ComLink::ScanTimeoutMs));
        t.setListener(&v);
        t.RxAddress[1] = "03";
        t.ReceiverCount = 1;
        s.addFault(sim::Fault::junkBefore(3, junk, "%N"));
        p.Visit();
        EXPECT_EQ(SimLine::sent(s), (std::vector<std::string> {"%03A\r", "%03N\r"}));
        EXPECT_EQ(t.RxOffline[1], 0);
        EXPECT_TRUE(v.offline.empty());
        EXPECT_EQ(v.k26.count(1), 1u);
    }
}

// A line that hangs up reads as silence on every slot: each goes offline at
// its first visit after the hang-up, with its bars at 0, and no visit of an
// offline slot touches the line again.
TEST_F(PollTest, HungUpLinePutsEverySlotOfflineAtItsFirstVisit)
{
    Bank({{sim::Family::K26, 1}, {sim::Family::M4b, 2}, {sim::Family::K26, 3}, {sim::Family::M4b, 4},
          {sim::Family::K26, 5}});
    poll.Tick();
    EXPECT_TRUE(view.offline.empty());
    ASSERT_EQ(poll.PollCursor, 4);
    sim->hangUp();
    poll.Tick(); // slots 4 and 5, then the wrap
    EXPECT_EQ(view.offline, (std::vector<int> {4, 5}));
    poll.Tick(); // slots 1, 2 and 3
    EXPECT_EQ(view.offline, (std::vector<int> {4, 5, 1, 2, 3}));
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(table.RxOffline[size_t(slot)], 1) << slot;
    EXPECT_FALSE(link.IsOpen());
    poll.Tick();
    poll.Tick();
    EXPECT_EQ(view.offline.size(), 5u);

    // The same when the port is not open at all (it was not opened again).
    ComLink closed;
    ReceiverTable t {closed};
    Recorder v;
    MainPoll p {closed, t, v};
    t.setListener(&v);
    t.RxAddress[1] = "01";
    t.RxAddress[2] = "02";
    t.ReceiverCount = 2;
    p.Tick();
    EXPECT_EQ(v.offline, (std::vector<int> {1, 2}));
}

TEST(StatusReplyCheck, ShapeAddressAndFields)
{
    const struct { const char *reply; const char *address; bool ok; } cases[] = {
        {"$03565050" "11\r", "03", true},
        {"$03abcdef" "01\r", "03", true},    // either case of hex
        {"$04565050" "11\r", "03", false},   // another receiver's reply
        {"#03565050" "11\r", "03", false},   // no "$"
        {"$0356505011", "03", false},         // no CR
        {"$035650501\r", "03", false},        // a field short
        {"$03565050111\r", "03", false},      // one character too many
        {"$03ZZ5050" "11\r", "03", false},   // non-hex deviation
        {"$035650 0" "11\r", "03", false},    // blank inside a field
        {"$0356505" "\r11\r", "03", false},   // CR inside
        {"", "03", false},
        {"$03565050" "11\r", "", false},      // an unused slot has no address
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsStatusReply(c.reply, c.address), c.ok) << c.reply;
}

// One faulty receiver cannot take the bank down: its address error takes it
// out of the poll and the others are polled on.
TEST_F(PollTest, AnAddressErrorTakesOnlyThatReceiverOut)
{
    Bank({{sim::Family::K26, 3}, {sim::Family::M4b, 17}, {sim::Family::K26, 20}});
    // 17 reports the diversity code 55 twice: the second one is the error.
    sim->updateReceiver(17, [](sim::Receiver &r) { r.diversity = 55; });
    poll.Tick();
    EXPECT_TRUE(view.addressErrors.empty());
    EXPECT_EQ(view.m4b.count(2), 1u);
    poll.Tick();
    EXPECT_EQ(view.addressErrors, std::vector<int> {2});
    EXPECT_EQ(table.RxOffline[2], 1);
    EXPECT_EQ(table.RxOffline[1], 0);
    EXPECT_EQ(table.RxOffline[3], 0);

    // The bank goes on without it.
    sim->clearLog();
    view.k26.clear();
    poll.Tick();
    poll.Tick();
    for (const auto &l : Sent())
        EXPECT_NE(l.substr(0, 3), "%17") << l;
    EXPECT_EQ(view.k26.count(1), 1u);
    EXPECT_EQ(view.k26.count(3), 1u);
}

TEST_F(PollTest, AnIdentityWithoutCalibrationTakesOnlyThatReceiverOut)
{
    Bank({{sim::Family::K26, 3}, {sim::Family::K26, 5}});
    sim->updateReceiver(5, [](sim::Receiver &r) {
        r.calLowA = r.calLowB = 1;
        r.calHighA = r.calHighB = 40;
    });
    poll.Tick();
    EXPECT_EQ(view.addressErrors, std::vector<int> {2});
    EXPECT_EQ(table.RxOffline[2], 1);
    EXPECT_EQ(view.k26.count(1), 1u);
    // Its status was not asked after the error.
    const auto sent = Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "%05N\r"), 0);
    EXPECT_EQ(poll.PollCursor, 1);
}

// A receiver that turns into no family we know can no longer be read: it
// shows offline like a silent one instead of keeping its last levels.
TEST_F(PollTest, AReceiverOfAnUnknownFamilyGoesOffline)
{
    Bank({{sim::Family::K26, 3}, {sim::Family::K26, 4}});
    poll.Visit();
    ASSERT_EQ(view.k26.count(1), 1u);
    sim->addFault(sim::Fault::nonHex(3, "%A", -1, 4)); // model code "Z26"
    sim->clearLog();
    poll.PollCursor = 1;
    poll.Visit();
    EXPECT_EQ(Sent(), std::vector<std::string> {"%03A\r"});
    EXPECT_EQ(table.RxOffline[1], 1);
    EXPECT_EQ(view.offline, std::vector<int> {1});
    poll.Visit();
    EXPECT_EQ(table.RxOffline[2], 0);
}

TEST_F(PollTest, ReactivationNeedsTheReceiversOwnEcho)
{
    Bank({{sim::Family::K26, 3}});
    table.RxOffline[1] = 1;
    table.SelectedIndex = 1;
    table.SelectedAddress = "03";
    sim->addFault(sim::Fault::wrongAddressed(3, 4, "#A", 1));
    EXPECT_FALSE(poll.Reactivate(1));
    EXPECT_EQ(table.RxOffline[1], 1);
    EXPECT_TRUE(poll.Reactivate(1));
}

TEST_F(PollTest, MuteToggleFollowsTheEcho)
{
    Bank({{sim::Family::K26, 3}});
    sim->updateReceiver(3, [](sim::Receiver &r) { r.muted = true; });
    table.SelectedIndex = 1;
    table.SelectedAddress = "03";

    // Muted ("2"): the glyph is refreshed from the status, then "B0" sound on.
    EXPECT_TRUE(poll.ToggleMute());
    EXPECT_EQ(Sent(), (std::vector<std::string> {"%03B\r", "#03B0\r"}));
    ASSERT_EQ(view.glyphs.size(), 2u);
    EXPECT_EQ(view.glyphs[0][0] & 3, 2);
    EXPECT_EQ(view.glyphs[1], "1");
    EXPECT_FALSE(sim->receiver(3)->muted);

    // A foreign echo leaves the glyph alone.
    sim->clearLog();
    view.glyphs.clear();
    sim->addFault(sim::Fault::wrongAddressed(3, 4, "#B", 1));
    EXPECT_FALSE(poll.ToggleMute());
    EXPECT_EQ(Sent(), (std::vector<std::string> {"%03B\r", "#03B1\r"}));
    EXPECT_EQ(view.glyphs.size(), 1u); // only the status read's
    EXPECT_EQ(table.StatusText, "2");

    // Nothing without a receiver under the mouse.
    sim->clearLog();
    table.SelectedAddress.clear();
    EXPECT_FALSE(poll.ToggleMute());
    EXPECT_TRUE(Sent().empty());
}

// A receiver that sends its reply twice, or a CR inside it, leaves bytes on
// the line after its exchange; they must never pass for the next receiver's
// answer (each reply has to carry the address of the command it answers).
TEST_F(PollTest, StrayBytesOfOneReceiverNeverAnswerTheNext)
{
    const struct {
        const char *what;
        sim::Fault fault;
        bool faultyStaysOnline;
    } cases[] = {
        {"every reply twice", sim::Fault::twice(1), true},
        {"CR inside the status reply", sim::Fault::innerCr(1, 5, "%N"), false},
        {"CR inside the identity reply", sim::Fault::innerCr(1, 8, "%A"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SimLine fresh;
        ComLink freshLink;
        ReceiverTable t {freshLink};
        Recorder v;
        MainPoll p {freshLink, t, v};
        sim::Bank bank;
        bank.add(sim::makeReceiver(sim::Family::K26, 1, "1.20", "RX"));
        bank.add(sim::makeReceiver(sim::Family::M4b, 2, "2.03", "RX"));
        bank.add(sim::makeReceiver(sim::Family::K26, 3, "1.20", "RX"));
        auto &s = fresh.add(std::move(bank), "COM3");
        // Answers come at once, so the stray bytes arrive while the next
        // command is already out.
        s.setTurnaroundMs(0);
        ASSERT_TRUE(freshLink.OpenPort("COM3", ComLink::ReopenTimeoutMs));
        t.setListener(&v);
        for (int slot = 1; slot <= 3; ++slot)
            t.RxAddress[size_t(slot)] = frame::decimalAddress(slot);
        t.ReceiverCount = 3;
        s.addFault(c.fault);

        for (int tick = 0; tick < 8; ++tick)
            p.Tick();
        EXPECT_EQ(t.RxOffline[2], 0);
        EXPECT_EQ(t.RxOffline[3], 0);
        EXPECT_EQ(v.m4b.count(2), 1u);
        EXPECT_EQ(v.k26.count(3), 1u);
        // Whatever the faulty receiver's own broken replies do, they do to
        // it alone.
        if (c.faultyStaysOnline) {
            EXPECT_TRUE(v.offline.empty());
            EXPECT_TRUE(v.addressErrors.empty());
        }
        for (int slot : v.offline)
            EXPECT_EQ(slot, 1);
        for (int slot : v.addressErrors)
            EXPECT_EQ(slot, 1);
        // The M4b's levels are its own: antenna mode and bars from its reply.
        EXPECT_EQ(v.m4b[2].modeText, "D");
    }
}
