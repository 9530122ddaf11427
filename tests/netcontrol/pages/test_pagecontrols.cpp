// The detail pages' settings controls against simulated receivers: what goes
// on the wire, what the receiver then holds, and what the page and the
// receiver table keep when the receiver does not confirm.
#include "netcontrol/pages/pageopening.h"

#include "common/framing.h"

#include "tests/netcontrol/pages/test_pagefixture.h"

#include <gtest/gtest.h>

using pagetest::BandReceiver;
using Lines = std::vector<std::string>;
using Outcome = DetailPage::Outcome;

namespace {

// Each test gets its own simulated line with a link and a receiver table. It opens one page on a
// single receiver, which every test places at address 7.
class Controls : public ::testing::Test {
protected:
    // Starts the line with a bank holding only rx, enters it into slot 1 as discovery would, and
    // opens the page of its family on that slot.
    DetailPage &Open(const sim::Receiver &rx)
    {
        sim::Bank bank;
        bank.add(rx);
        EXPECT_TRUE(line.Start(std::move(bank)));
        pagetest::Discovered(line.table, 1, rx.address, sim::familyName(rx.family));
        // k26 and m4b are members, so the reference returned stays valid for the whole test.
        DetailPage &p = rx.family == sim::Family::K26 ? k26 : m4b;
        const auto r = rx.family == sim::Family::K26 ? pageopening::OpenK26(p, 1) : pageopening::OpenM4b(p, 1);
        // EXPECT rather than ASSERT: gtest's ASSERT macros work only in a function that returns
        // void.
        EXPECT_TRUE(r.ok) << r.message;
        // Drops the opening exchange from the log, so Sent() shows only what the test itself
        // triggers.
        line.simulator->clearLog();
        return p;
    }
    // A copy of receiver 7's state at the moment of the call. Call it again after each exchange.
    sim::Receiver Rx() const { return *line.simulator->receiver(7); }

    // line has to come before the pages: members are built in declaration order, and each page is
    // built from line.link and line.table.
    pagetest::SimLine line;
    DetailPage k26 {PageFamily::K26, line.link, line.table};
    DetailPage m4b {PageFamily::M4b, line.link, line.table};
};

TEST(FrequencyText, ParsedAsWholeKHz)
{
    EXPECT_EQ(KHzFromMHzText("810.013"), 810013);
    EXPECT_EQ(KHzFromMHzText("810"), 810000);
    EXPECT_EQ(KHzFromMHzText("810."), 810000);
    // Only three decimals are read: 606.0105 MHz becomes 606010 kHz.
    EXPECT_EQ(KHzFromMHzText("606.0105"), 606010); // below a kHz is cut off
    EXPECT_EQ(KHzFromMHzText("-5"), -5000);
    EXPECT_EQ(KHzFromMHzText(""), std::nullopt);
    EXPECT_EQ(KHzFromMHzText("."), std::nullopt);
    EXPECT_EQ(KHzFromMHzText("8.1.0"), std::nullopt);
    EXPECT_EQ(KHzFromMHzText("1,810.000"), std::nullopt); // no thousands separator
    EXPECT_EQ(KHzFromMHzText("810,000"), std::nullopt);
    EXPECT_EQ(MHzText(810000), "810.000");
    EXPECT_EQ(MHzText(1606025), "1606.025");
}

TEST(FrequencyText, EntryAgainstTheBand)
{
    const long lo = 798000, hi = 822000;
    // Empty text is no error: it asks for the shown frequency to be put back.
    EXPECT_EQ(EnterFrequency("", lo, hi).kind, FrequencyEntry::Restore);
    EXPECT_EQ(EnterFrequency("abc", lo, hi).kind, FrequencyEntry::NotANumber);
    EXPECT_EQ(EnterFrequency("797.999", lo, hi).kind, FrequencyEntry::OutOfRange);
    EXPECT_EQ(EnterFrequency("822.001", lo, hi).kind, FrequencyEntry::OutOfRange);
    EXPECT_EQ(EnterFrequency("798", lo, hi).kHz, 798000);
    EXPECT_EQ(EnterFrequency("822.000", lo, hi).kHz, 822000);
    // Entries are cut down to the 25 kHz raster, not rounded: 810013 kHz gives 810000, and 810049
    // gives 810025, not 810050.
    EXPECT_EQ(EnterFrequency("810.013", lo, hi).kHz, 810000);
    EXPECT_EQ(EnterFrequency("810.049", lo, hi).kHz, 810025);
    // Every raster point survives the round trip text -> kHz -> text.
    for (long k = lo; k <= hi; k += 25)
        ASSERT_EQ(EnterFrequency(MHzText(k), lo, hi).kHz, k);
}

TEST(FrequencyText, StepsWrapAtBothBandEnds)
{
    const long lo = 798000, hi = 822000;
    // Down from the lowest frequency wraps to the highest.
    EXPECT_EQ(SteppedFrequency("798.000", 25, false, lo, hi), 822000);
    EXPECT_EQ(SteppedFrequency("822.000", 25, true, lo, hi), 798000);
    EXPECT_EQ(SteppedFrequency("798.025", 25, false, lo, hi), 798000);
    // 821900 + 125 = 822025 kHz lies past the top and wraps to 798000. In the next line, 821875 +
    // 125 lands exactly on 822000 and stays there.
    EXPECT_EQ(SteppedFrequency("821.900", 125, true, lo, hi), 798000);
    EXPECT_EQ(SteppedFrequency("821.875", 125, true, lo, hi), 822000);
    EXPECT_EQ(SteppedFrequency("810.000", 100, false, lo, hi), 809900);
    EXPECT_EQ(SteppedFrequency("x", 25, true, lo, hi), std::nullopt);
}

TEST(GroupChannelSteps, WrapAtTheLimits)
{
    EXPECT_EQ(NextGroup(1, 16, false), 16);
    EXPECT_EQ(NextGroup(16, 16, true), 1);
    EXPECT_EQ(NextGroup(5, 16, true), 6);
    EXPECT_EQ(NextChannel(16, 16, true), 1);
    EXPECT_EQ(NextChannel(1, 16, false), 16);
    // Channel 0 stepped down gives the last channel, as channel 1 does.
    EXPECT_EQ(NextChannel(0, 12, false), 12);
    EXPECT_EQ(RenumberK26(8, 3, 16, 16).group, 18);
    EXPECT_EQ(RenumberK26(9, 3, 16, 16).channel, 19);
}

TEST(NameRules, KeysAndWholeNames)
{
    EXPECT_EQ(NameKey('a'), 'A');
    EXPECT_EQ(NameKey('/'), '/');
    // NameKey passes '\r' through, but IsValidName refuses a name that contains it.
    EXPECT_EQ(NameKey('\r'), '\r');
    EXPECT_EQ(NameKey('$'), 0);
    EXPECT_EQ(NameKey('#'), 0);
    EXPECT_EQ(NameKey('.'), 0);
    EXPECT_TRUE(IsValidName("AB 1*/"));
    // A whole name must be six characters: "AB" and "ABCDEFG" fail, as do lowercase letters and
    // '$' or '%'.
    EXPECT_FALSE(IsValidName("AB"));
    EXPECT_FALSE(IsValidName("ABCDEFG"));
    EXPECT_FALSE(IsValidName("abcdef"));
    EXPECT_FALSE(IsValidName("AB$%12"));
    EXPECT_FALSE(IsValidName(std::string("AB\r123")));
}

TEST_F(Controls, FrequencyEntryTunesToTheGrid)
{
    DetailPage &p = Open(BandReceiver(sim::Family::K26, 7, "1.20"));
    // 810.013 is cut down to 810000 kHz, sent as code 7E90 (32400 × 25 kHz).
    const auto r = p.EnterFrequencyText("810.013");
    EXPECT_EQ(r.tune.outcome, Outcome::Confirmed);
    EXPECT_TRUE(r.tune.levelsRead);
    // A confirmed tune is followed by a level poll.
    EXPECT_EQ(line.Sent(), (Lines {"#07K7E90", "%07N"}));
    EXPECT_EQ(Rx().frequency, 0x7E90);
    EXPECT_EQ(p.FrequencyText, "810.000");
    EXPECT_EQ(line.table.RxFrequency[1], "7E90");
    EXPECT_TRUE(p.UserFrequency);
    // Once the frequency is user-set, the group box shows "**".
    EXPECT_EQ(p.GroupBoxText(), "**");
}

TEST_F(Controls, FrequencyOutOfTheBandSendsNothing)
{
    DetailPage &p = Open(BandReceiver(sim::Family::M4b, 7, "2.03"));
    const std::string before = p.FrequencyText;
    // All three entries are refused on the page, so nothing reaches the wire.
    EXPECT_EQ(p.EnterFrequencyText("797.999").kind, FrequencyEntry::OutOfRange);
    EXPECT_EQ(p.EnterFrequencyText("").kind, FrequencyEntry::Restore);
    EXPECT_EQ(p.EnterFrequencyText("8..1").kind, FrequencyEntry::NotANumber);
    EXPECT_TRUE(line.Sent().empty());
    EXPECT_EQ(p.FrequencyText, before);
}

// A tune the receiver does not confirm changes neither the page nor the table.
TEST_F(Controls, UnconfirmedTuneChangesNothing)
{
    DetailPage &p = Open(BandReceiver(sim::Family::M4b, 7, "2.03"));
    const std::string code = line.table.RxFrequency[1];
    const std::string before = p.FrequencyText;
    // The receiver stays silent to #K only, so the tune gets no confirmation.
    line.simulator->addFault(sim::Fault::silent(7, "#K"));
    const auto r = p.EnterFrequencyText("810.000");
    EXPECT_EQ(r.tune.outcome, Outcome::NotConfirmed);
    EXPECT_FALSE(r.tune.levelsRead);
    EXPECT_EQ(line.Sent(), (Lines {"#07K7E90"})); // no level poll after it
    EXPECT_EQ(line.table.RxFrequency[1], code);
    EXPECT_EQ(p.FrequencyText, before);
    EXPECT_FALSE(p.UserFrequency);
}

TEST_F(Controls, StepPastTheBandEndTunesTheOtherEnd)
{
    sim::Receiver rx = BandReceiver(sim::Family::K26, 7, "1.20");
    rx.frequency = sim::codeOfMHz(798.000);
    rx.userFrequency = true;
    DetailPage &p = Open(rx);
    // Clearing the status first shows that the tune is what sets it to "1".
    line.table.RxStatus[1] = "0";
    auto r = p.StepFrequency("798.000", 25, false);
    EXPECT_EQ(r.tune.outcome, Outcome::Confirmed);
    EXPECT_EQ(p.FrequencyText, "822.000");
    EXPECT_EQ(Rx().frequency, sim::codeOfMHz(822.000));
    EXPECT_EQ(line.table.RxStatus[1], "1"); // user-set frequency bit
    r = p.StepFrequency("822.000", 25, true);
    EXPECT_EQ(p.FrequencyText, "798.000");
    // 8070 and 7CB0 are 822000 and 798000 kHz divided by 25, and each tune is followed by a level
    // poll.
    EXPECT_EQ(line.Sent(), (Lines {"#07K8070", "%07N", "#07K7CB0", "%07N"}));
}

// New form (K26 from 1.2): two hex digits each; group 1 down gives the last
// group, channel 1.
TEST_F(Controls, GroupDownNewFormWrapsAndCommitsOnTheReply)
{
    DetailPage &p = Open(BandReceiver(sim::Family::K26, 7, "1.20"));
    ASSERT_EQ(p.GroupStep(false), Outcome::Confirmed);
    const Lines sent = line.Sent();
    ASSERT_GE(sent.size(), 2u);
    // Group 16 goes as hex 10 and channel 1 as 01.
    EXPECT_EQ(sent[0], "#07D1001");
    EXPECT_EQ(sent[1], "%07H"); // limits read again after a group change
    EXPECT_EQ(Rx().group, 16);
    EXPECT_EQ(Rx().channel, 1);
    // The table keeps the group in hex, "10", while the page's box shows it in decimal, 16.
    EXPECT_EQ(line.table.GroupText, "10");
    EXPECT_EQ(line.table.RxGroup[1], "10");
    EXPECT_EQ(line.table.RxFrequency[1], frame::hex(Rx().channelCode(16, 1), 4));
    EXPECT_EQ(p.FrequencyText, MHzText(25L * Rx().channelCode(16, 1)));
    EXPECT_EQ(p.GroupBoxText(), "16");
    EXPECT_EQ(p.ChannelBoxText(), "1");
}

TEST_F(Controls, ChannelUpAtTheLimitGivesChannelOne)
{
    sim::Receiver rx = BandReceiver(sim::Family::M4b, 7, "2.00");
    rx.group = 2;
    rx.channel = 16;
    rx.frequency = rx.channelCode(2, 16);
    DetailPage &p = Open(rx);
    ASSERT_EQ(p.ChannelStep(true), Outcome::Confirmed);
    // Only the channel changed, so no limits query follows the command.
    EXPECT_EQ(line.Sent(), (Lines {"#07D0201"}));
    EXPECT_EQ(Rx().channel, 1);
}

// Old form (M4b before 2.0): a group change is not followed by a limits
// query, and the command carries the group as one hex digit.
TEST_F(Controls, OldFormGroupChangeAsksNoLimits)
{
    sim::Receiver rx = BandReceiver(sim::Family::M4b, 7, "1.90");
    rx.group = 12;
    rx.frequency = rx.channelCode(12, 1);
    DetailPage &p = Open(rx);
    ASSERT_EQ(p.GroupStep(true), Outcome::Confirmed);
    // Group 12 is the last of the 12 groups that the fixture gives this old firmware, so up wraps
    // to group 1, sent as the digits 1 and 1.
    EXPECT_EQ(line.Sent(), (Lines {"#07D11"}));
    EXPECT_EQ(Rx().group, 1);
}

// Old form: the group character and one hex digit, channel 16 as "0".
TEST_F(Controls, OldFormSendsChannelSixteenAsZero)
{
    sim::Receiver rx = BandReceiver(sim::Family::M4b, 7, "1.90");
    rx.group = 3;
    rx.channel = 15;
    rx.frequency = rx.channelCode(3, 15);
    DetailPage &p = Open(rx);
    ASSERT_EQ(p.ChannelStep(true), Outcome::Confirmed);
    // Group 3, and channel 16 sent as "0".
    EXPECT_EQ(line.Sent(), (Lines {"#07D30"}));
    EXPECT_EQ(Rx().channel, 16);
    // The table holds 16 in hex, while the box shows 16 in decimal.
    EXPECT_EQ(line.table.ChannelText, "10");
    EXPECT_EQ(p.ChannelBoxText(), "16");
}

// The K26 page shows its own numbering from 1.6 after a change as well.
TEST_F(Controls, RenumberedAfterAGroupChange)
{
    DetailPage &p = Open(BandReceiver(sim::Family::K26, 7, "1.60"));
    ASSERT_EQ(p.GroupStep(false), Outcome::Confirmed); // group 16 of 16
    // On this firmware the boxes show the K26's own numbering, not group 16 and channel 1.
    EXPECT_EQ(p.GroupBoxText(), "27");
    EXPECT_EQ(p.ChannelBoxText(), "17");
}

TEST_F(Controls, UnconfirmedGroupChangeKeepsTheOldValues)
{
    DetailPage &p = Open(BandReceiver(sim::Family::K26, 7, "1.20"));
    // The reply to #D comes from address 8, so the group change counts as not confirmed.
    line.simulator->addFault(sim::Fault::wrongAddressed(7, 8, "#D"));
    EXPECT_EQ(p.GroupStep(true), Outcome::NotConfirmed);
    // The limits are asked for after the group command all the same.
    EXPECT_EQ(line.Sent(), (Lines {"#07D0201", "%07H"}));
    EXPECT_EQ(line.table.GroupText, "01");
    EXPECT_EQ(line.table.RxGroup[1], "0"); // as discovery left it
    EXPECT_EQ(p.GroupBoxText(), "1");
    // Only the silent fault is in force for the channel step.
    line.simulator->clearFaults();
    line.simulator->addFault(sim::Fault::silent(7, "#D"));
    const std::string freq = p.FrequencyText;
    EXPECT_EQ(p.ChannelStep(true), Outcome::NotConfirmed);
    EXPECT_EQ(p.ChannelBoxText(), "1");
    EXPECT_EQ(p.FrequencyText, freq);
}

TEST_F(Controls, SquelchStopsAtBothLimits)
{
    sim::Receiver rx = BandReceiver(sim::Family::K26, 7, "1.20");
    rx.squelchLevel = 0;
    DetailPage &p = Open(rx);
    // At level 0, down is refused before anything is sent.
    EXPECT_FALSE(p.SquelchDown());
    EXPECT_TRUE(line.Sent().empty());
    EXPECT_TRUE(p.SquelchUp());
    // The level is set, then read back.
    EXPECT_EQ(line.Sent(), (Lines {"#07F01", "%07F01"}));
    EXPECT_EQ(Rx().squelchLevel, 1);
    EXPECT_EQ(line.table.SquelchThresholdText, "14");

    // The receiver is moved to its top level without the page knowing, and ReadSquelch brings the
    // page up to date before the upper limit is tried.
    line.simulator->updateReceiver(7, [](sim::Receiver &r) { r.squelchLevel = r.squelchMax; });
    ASSERT_TRUE(p.ReadSquelch());
    line.simulator->clearLog();
    EXPECT_FALSE(p.SquelchUp());
    EXPECT_TRUE(line.Sent().empty());
    EXPECT_TRUE(p.SquelchDown());
    // Down from squelchMax sends one below it, 0E.
    EXPECT_EQ(line.Sent(), (Lines {"#07F0E", "%07F0E"}));
}

TEST_F(Controls, MuteToggles)
{
    DetailPage &p = Open(BandReceiver(sim::Family::M4b, 7, "2.03"));
    EXPECT_EQ(p.ToggleMute(), Outcome::Confirmed);
    // The status is read first, and the mute command sets the opposite of what it reported.
    EXPECT_EQ(line.Sent(), (Lines {"%07B", "#07B1"}));
    EXPECT_TRUE(Rx().muted);
    EXPECT_EQ(line.table.StatusText, "2");
    line.simulator->clearLog();
    EXPECT_EQ(p.ToggleMute(), Outcome::Confirmed);
    EXPECT_EQ(line.Sent(), (Lines {"%07B", "#07B0"}));
    EXPECT_FALSE(Rx().muted);
}

// Without the receiver's status the mute command is not sent at all (it
// would go by another receiver's status).
TEST_F(Controls, MuteWithoutStatusSendsNothing)
{
    DetailPage &p = Open(BandReceiver(sim::Family::K26, 7, "1.20"));
    line.simulator->addFault(sim::Fault::silent(7, "%B"));
    EXPECT_EQ(p.ToggleMute(), Outcome::NotConfirmed);
    EXPECT_EQ(line.Sent(), (Lines {"%07B"}));
    EXPECT_FALSE(Rx().muted);
}

TEST_F(Controls, NameIsPaddedSentAndReadBack)
{
    DetailPage &p = Open(BandReceiver(sim::Family::K26, 7, "1.20"));
    EXPECT_EQ(p.SendName("AB"), Outcome::Confirmed);
    // The name goes out padded with blanks to six characters and is then read back. So "AB" is
    // sent here although IsValidName("AB") is false.
    EXPECT_EQ(line.Sent(), (Lines {"#07CAB    ", "%07C"}));
    EXPECT_EQ(Rx().name, "AB    ");
    EXPECT_EQ(line.table.NameText, "AB    ");
    EXPECT_EQ(line.table.RxName[1], "AB    ");
}

// The routine that sends a name checks it, whatever the box let through.
TEST_F(Controls, NameIsCheckedWhereItIsSent)
{
    DetailPage &p = Open(BandReceiver(sim::Family::K26, 7, "1.20"));
    for (const char *bad : {"ab", "TOOLONG", "A$B", "A%B", "A#B", "A.B"})
        EXPECT_EQ(p.SendName(bad), Outcome::Refused) << bad;
    EXPECT_TRUE(line.Sent().empty());
    // The receiver keeps the fixture's name.
    EXPECT_EQ(Rx().name, "VOCAL1");
}

TEST_F(Controls, UnconfirmedNameKeepsTheReceiversName)
{
    DetailPage &p = Open(BandReceiver(sim::Family::M4b, 7, "2.03"));
    // The reply to #C is cut short: the receiver has the name, but the page cannot confirm it.
    line.simulator->addFault(sim::Fault::truncated(7, "#C"));
    EXPECT_EQ(p.SendName("NEW1"), Outcome::NotConfirmed);
    EXPECT_EQ(line.table.NameText, "NEW1  "); // the receiver took it after all
    line.simulator->clearFaults();
    // With no reply at all, the table keeps the last name that was read.
    line.simulator->addFault(sim::Fault::silent(7, "#C"));
    EXPECT_EQ(p.SendName("NEW2"), Outcome::NotConfirmed);
    EXPECT_EQ(line.table.NameText, "NEW1  ");
    EXPECT_EQ(line.table.RxName[1], "NEW1  ");
}

TEST_F(Controls, AntennaFollowsTheEcho)
{
    DetailPage &p = Open(BandReceiver(sim::Family::M4b, 7, "2.03"));
    // Antenna A goes out as R2 and B as R1.
    EXPECT_TRUE(p.SetAntenna(msg::Antenna::A));
    EXPECT_EQ(Rx().antenna, sim::Antenna::A);
    line.simulator->addFault(sim::Fault::wrongAddressed(7, 8, "#R"));
    // A reply from the wrong address leaves the choice unconfirmed.
    EXPECT_FALSE(p.SetAntenna(msg::Antenna::B));
    EXPECT_EQ(line.Sent(), (Lines {"#07R2", "#07R1"}));
}

TEST_F(Controls, EncryptionIsConfirmedByTheReceiversStatus)
{
    DetailPage &p = Open(BandReceiver(sim::Family::M4b, 7, "2.03"));
    EXPECT_FALSE(p.EncryptionOn);
    p.SendEncryption(true);
    // Confirmation comes from the receiver's status, not from the send.
    EXPECT_EQ(p.ConfirmEncryption(true), Outcome::Confirmed);
    EXPECT_TRUE(p.EncryptionOn);
    EXPECT_TRUE(Rx().encryption);
    // The receiver ignores #Q, so it stays encrypted.
    line.simulator->addFault(sim::Fault::silent(7, "#Q"));
    p.SendEncryption(false);
    EXPECT_EQ(p.ConfirmEncryption(false), Outcome::NotConfirmed);
    EXPECT_TRUE(p.EncryptionOn); // the receiver still says on
}

// Nothing typed can change the receiver a page talks to: the address is the
// one the opening took from the table.
TEST_F(Controls, CommandsGoToTheOpenedAddress)
{
    DetailPage &p = Open(BandReceiver(sim::Family::K26, 7, "1.20"));
    // A different selection in the table after opening must not redirect the page.
    line.table.SelectedIndex = 5;
    line.table.SelectedAddress = "05";
    EXPECT_EQ(p.ToggleMute(), Outcome::Confirmed);
    EXPECT_EQ(p.SendName("X"), Outcome::Confirmed);
    for (const std::string &s : line.Sent())
        EXPECT_EQ(s.substr(1, 2), "07") << s;
}

TEST_F(Controls, LevelPollChecksLengthAndAddress)
{
    DetailPage &p = Open(BandReceiver(sim::Family::K26, 7, "1.20"));
    ASSERT_TRUE(p.ReadLevels());
    // The values that the simulated receiver reports for a level poll.
    EXPECT_EQ(p.PageLevels, (pagelevels::Levels {0x9A, 0x50, 0x48, 20}));
    // Each fault spoils one reply, one with the wrong address and one with non-hex characters, and
    // each poll is refused.
    line.simulator->addFault(sim::Fault::wrongAddressed(7, 8, "%N", 1));
    EXPECT_FALSE(p.ReadLevels());
    line.simulator->addFault(sim::Fault::nonHex(7, "%N", 1, 6));
    EXPECT_FALSE(p.ReadLevels());
    // A refused poll keeps the last good levels.
    EXPECT_EQ(p.PageLevels, (pagelevels::Levels {0x9A, 0x50, 0x48, 20}));
}

} // namespace
