// The QOR run and the squelch auto-repeat: what they put on the line, what
// happens in their event passes (the abort click, the release), and that a
// page closed while they wait ends them with no further exchange.
#include "legacy/page/pageloops.h"
#include "legacy/line/legacymessages.h"

#include "tests/legacy/page/scriptedline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kvtpage;
using pagetest::ScriptedLine;

namespace {

struct QorPage {
    std::vector<std::string> captions;
    std::vector<bool> enabled;
    std::string caption = "Detail Functions";
    bool closing = false;
    bool qorRunning = false;

    QorRun::Hooks hooks()
    {
        return {[this](bool on) { enabled.push_back(on); }, [this] { return caption; },
                [this](const std::string &c) {
                    caption = c;
                    captions.push_back(c);
                },
                [this] { return closing; }};
    }
};

} // namespace

TEST(Qor, CompleteWhenTheReceiverAnswersAgain)
{
    ScriptedLine line;
    int connects = 0;
    line.reply = [&](const std::string &cmd) {
        return cmd.rfind("#1AA1", 0) == 0 && ++connects == 3 ? ScriptedLine::Ack(cmd) : std::string();
    };
    QorPage page;
    QorRun run(line, page.hooks(), page.qorRunning);
    line.events.push_back([&] { EXPECT_TRUE(page.qorRunning); });

    EXPECT_EQ(run.Run("1A"), QorRun::End::Complete);
    EXPECT_EQ(line.commands(), (std::vector<std::string> {"%1AO\r", "#1AA1\r", "#1AA1\r", "#1AA1\r"}));
    EXPECT_EQ(line.calls[0].length, 0);
    EXPECT_EQ(line.calls[0].timeout, 100);
    for (size_t i = 1; i < line.calls.size(); ++i) {
        EXPECT_EQ(line.calls[i].length, 4);
        EXPECT_EQ(line.calls[i].timeout, 200);
    }
    // Three cycles of 300 ms, then 1.5 s of the end caption.
    EXPECT_EQ(line.delays, (std::vector<int> {300, 300, 300, 1500}));
    EXPECT_EQ(page.captions.back(), "Detail Functions");
    EXPECT_EQ(page.captions[page.captions.size() - 2], kQorComplete);
    EXPECT_EQ(page.captions[0], kQorCaption);
    EXPECT_EQ(page.captions[1], "");
    EXPECT_EQ(page.enabled, (std::vector<bool> {false, true}));
    EXPECT_FALSE(page.qorRunning);
}

TEST(Qor, AbortEndsAtTheNextTestWithoutAnotherConnect)
{
    ScriptedLine line; // the receiver stays silent
    QorPage page;
    QorRun run(line, page.hooks(), page.qorRunning);
    line.events.push_back([] {});
    // The second click: its message is closed, then the flag falls.
    line.events.push_back([&] { page.qorRunning = false; });

    EXPECT_EQ(run.Run("07"), QorRun::End::Aborted);
    // One connect attempt after the first cycle, none after the abort.
    EXPECT_EQ(line.commands(), (std::vector<std::string> {"%07O\r", "#07A1\r"}));
    EXPECT_EQ(page.captions[page.captions.size() - 2], kQorAborted);
    EXPECT_EQ(page.enabled, (std::vector<bool> {false, true}));
    EXPECT_FALSE(page.qorRunning);
}

TEST(Qor, ClosingDuringTheWaitPutsNothingMoreOnTheLine)
{
    ScriptedLine line;
    QorPage page;
    QorRun run(line, page.hooks(), page.qorRunning);
    line.events.push_back([] {});
    line.events.push_back([&] { page.closing = true; }); // the program ends

    EXPECT_EQ(run.Run("07"), QorRun::End::Closed);
    EXPECT_EQ(line.commands(), (std::vector<std::string> {"%07O\r", "#07A1\r"}));
    // No end caption, no 1.5 s wait, no controls touched on a page going away.
    EXPECT_EQ(line.delays, (std::vector<int> {300, 300}));
    EXPECT_EQ(page.enabled, (std::vector<bool> {false}));
    EXPECT_FALSE(page.qorRunning);
}

TEST(Squelch, HoldRepeatsAndSendsOnceOnRelease)
{
    ScriptedLine line;
    std::vector<int> shown;
    bool closing = false;
    SquelchHold hold(line, {[&](int v) { shown.push_back(v); }, [&] { return closing; }});
    int sent = -1;
    // Four passes of the button held, then its click.
    for (int i = 0; i < 5; ++i)
        line.events.push_back([] {});
    line.events.push_back([&] {
        const int value = hold.Release(50);
        std::string reply;
        line.SendAndReceive(*kvt::msg::SquelchCommand(7, value), 4, reply, 250);
        sent = value;
    });

    hold.Press(50, true);
    // 51 at once, then one step per pass after the 400 ms.
    EXPECT_EQ(shown, (std::vector<int> {51, 52, 53, 54, 55}));
    EXPECT_EQ(line.delays, (std::vector<int> {400, 20, 20, 20, 20}));
    EXPECT_EQ(sent, 55);
    EXPECT_EQ(line.commands(), (std::vector<std::string> {"#07F37\r"}));
    EXPECT_EQ(line.calls[0].timeout, 250);
    EXPECT_FALSE(hold.SquelchHeld);
    EXPECT_FALSE(hold.ended);
}

TEST(Squelch, StopsAtTheEndsAndSendsTheEndValue)
{
    const struct {
        int from;
        bool up;
        int last;
        const char *cmd;
    } cases[] = {{99, true, 99, "#07F63\r"}, {1, false, 1, "#07F01\r"}, {97, true, 99, "#07F63\r"},
                 {3, false, 1, "#07F01\r"}};
    for (const auto &c : cases) {
        ScriptedLine line;
        std::vector<int> shown;
        SquelchHold hold(line, {[&](int v) { shown.push_back(v); }, [] { return false; }});
        hold.Press(c.from, c.up); // returns at the end of the scale, still held
        EXPECT_EQ(shown.back(), c.last) << c.from;
        EXPECT_TRUE(hold.SquelchHeld) << c.from;
        std::string reply;
        line.SendAndReceive(*kvt::msg::SquelchCommand(7, hold.Release(c.from)), 4, reply, 250);
        EXPECT_EQ(line.commands(), std::vector<std::string> {c.cmd}) << c.from;
    }
}

TEST(Squelch, KeyboardClickSendsTheRecordValue)
{
    ScriptedLine line;
    SquelchHold hold(line, {[](int) {}, [] { return false; }});
    EXPECT_EQ(hold.Release(42), 42);
    EXPECT_EQ(*kvt::msg::SquelchCommand(10, 42), "#0AF2A\r");
}

TEST(Squelch, ClosingDuringTheHoldSendsNothing)
{
    for (int passes : {0, 1, 3}) {
        ScriptedLine line;
        bool closing = false;
        std::vector<int> shown;
        SquelchHold hold(line, {[&](int v) { shown.push_back(v); }, [&] { return closing; }});
        for (int i = 0; i < passes; ++i)
            line.events.push_back([] {});
        line.events.push_back([&] { closing = true; });
        hold.Press(50, false);
        EXPECT_TRUE(line.calls.empty()) << passes;
        EXPECT_TRUE(hold.ended) << passes;
        EXPECT_FALSE(hold.SquelchHeld) << passes;
        // It stopped at the pass that saw the close.
        EXPECT_EQ(line.passes, passes + 1) << passes;
    }
}
