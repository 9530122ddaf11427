// The page's exchanges: the bytes of each command, the reply length and
// time-out it waits with, and what the receiver record keeps when the
// receiver answers and when it stays silent.
#include "legacy/page/pageexchanges.h"

#include "legacy/page/pagesettings.h"

#include "tests/legacy/page/scriptedline.h"

#include <gtest/gtest.h>

using namespace kvtpage;
using pagetest::ScriptedLine;

namespace {

// A receiver at address 7 in channel mode, group 2 channel 5 on 606.025.
PageRecord Fixture()
{
    PageRecord r;
    r.Address = 7;
    r.Name = "MIC1  ";
    r.Group = 2;
    r.Channel = 5;
    // FreqCode and UserFreqCode start equal, so each test can tell which of the two an exchange
    // rewrites.
    r.FreqCode = "546B";
    r.UserFreqCode = "546B";
    r.Squelch = 50;
    return r;
}

// Members are built in declaration order, so page is built after line, record and addrHex; tests
// read record and addrHex after each call to see what page committed.
class Exchanges : public ::testing::Test {
protected:
    ScriptedLine line;
    PageRecord record = Fixture();
    std::string addrHex = "07";
    PageExchanges page {line, record, addrHex};

    // A null reply makes the scripted line answer nothing; Acknowledging answers each command with
    // ScriptedLine::Ack.
    void Silent() { line.reply = nullptr; }
    void Acknowledging() { line.reply = ScriptedLine::Ack; }
};

} // namespace

TEST_F(Exchanges, GroupChannelCommittedOnTheAnswer)
{
    // Echoes the address from characters 1 and 2 of the command, so "#07D30\r" gets "$075480\r",
    // which is 8 bytes: "$", two address digits, four code digits and "\r".
    line.reply = [](const std::string &cmd) { return "$" + cmd.substr(1, 2) + "5480\r"; };
    record.UserFreqMode = true;
    EXPECT_TRUE(page.GroupChannel(3, 16));
    EXPECT_EQ(line.calls[0].command, "#07D30\r");
    EXPECT_EQ(line.calls[0].length, 8);
    EXPECT_EQ(line.calls[0].timeout, 250);
    EXPECT_EQ(record.Group, 3);
    EXPECT_EQ(record.Channel, 16);
    EXPECT_EQ(record.FreqCode, "5480");
    // An answered group and channel change ends user-frequency mode.
    EXPECT_FALSE(record.UserFreqMode);
    EXPECT_EQ(line.delays, std::vector<int> {50});
}

TEST_F(Exchanges, GroupChannelUnansweredOrWithoutCodeChangesNothing)
{
    // Each of the four replies must leave the record untouched: silence, an ack with no code, an
    // answer from address 08, and a code with the non-hex digit G.
    const std::function<std::string(const std::string &)> replies[] = {
        nullptr,                                                       // silent
        [](const std::string &cmd) { return ScriptedLine::Ack(cmd); }, // no code in it
        [](const std::string &) { return std::string("$085480\r"); },  // another receiver
        [](const std::string &cmd) { return "$" + cmd.substr(1, 2) + "54G0\r"; },
    };
    for (const auto &reply : replies) {
        // Assigning to the member, not rebuilding page, resets the state page writes into.
        record = Fixture();
        record.UserFreqMode = true;
        line.reply = reply;
        // Cleared each round so the check below sees only this round's single 50 pause.
        line.delays.clear();
        EXPECT_FALSE(page.GroupChannel(3, 1));
        EXPECT_EQ(record.Group, 2);
        EXPECT_EQ(record.Channel, 5);
        EXPECT_EQ(record.FreqCode, "546B");
        EXPECT_TRUE(record.UserFreqMode);
        EXPECT_EQ(line.delays, std::vector<int> {50}); // the pause comes either way
    }
}

TEST_F(Exchanges, TuneAndScanStepCommitOnTheAnswer)
{
    Silent();
    // A silent receiver leaves UserFreqCode as it was and user-frequency mode off.
    EXPECT_FALSE(page.Tune("3F2A"));
    EXPECT_EQ(record.UserFreqCode, "546B");
    EXPECT_FALSE(record.UserFreqMode);

    Acknowledging();
    // The second argument replaces the 250 time-out.
    EXPECT_TRUE(page.Tune("3F2A", 300));
    EXPECT_EQ(line.calls.back().timeout, 300);
    EXPECT_EQ(line.calls.back().length, 4);
    EXPECT_EQ(record.UserFreqCode, "3F2A");
    EXPECT_TRUE(record.UserFreqMode);
    // Tune rewrites only the user code and mode, never the channel frequency.
    EXPECT_EQ(record.FreqCode, "546B"); // the channel's frequency stays

    record = Fixture();
    Silent();
    EXPECT_FALSE(page.ScanStep("3F36").has_value());
    EXPECT_FALSE(record.UserFreqMode);
    // The reply carries deviation 10, RF A 47, RF B 30 and battery FF; the index fields come back
    // with 5 added.
    line.reply = [](const std::string &cmd) { return "$" + cmd.substr(1, 2) + "104730FF\r"; };
    const auto levels = page.ScanStep("3F36");
    ASSERT_TRUE(levels.has_value());
    // 12 bytes is "$", two address digits, eight field digits and "\r".
    EXPECT_EQ(line.calls.back().length, 12);
    EXPECT_EQ(line.calls.back().timeout, 250);
    EXPECT_EQ(levels->Deviation, 0x10);
    EXPECT_EQ(levels->IndexA, 0x47 + 5);
    EXPECT_EQ(levels->IndexB, 0x30 + 5);
    EXPECT_EQ(levels->BatteryRaw, 0xFF);
    EXPECT_EQ(record.UserFreqCode, "3F36");
    EXPECT_TRUE(record.UserFreqMode);
}

TEST_F(Exchanges, SquelchMuteNameCommitOnTheAnswer)
{
    Silent();
    EXPECT_FALSE(page.Squelch(63));
    EXPECT_FALSE(page.ToggleMute());
    EXPECT_FALSE(page.Name("VOX   "));
    // Silent exchanges still put their commands on the line; only the record is spared.
    EXPECT_EQ(line.commands(), (std::vector<std::string> {"#07F3F\r", "#07B1\r", "#07CVOX   \r"}));
    EXPECT_EQ(record.Squelch, 50);
    EXPECT_FALSE(record.Muted);
    EXPECT_EQ(record.Name, "MIC1  ");

    Acknowledging();
    EXPECT_TRUE(page.Squelch(63));
    EXPECT_TRUE(page.ToggleMute());
    EXPECT_TRUE(page.Name("VOX   "));
    EXPECT_EQ(record.Squelch, 63);
    EXPECT_TRUE(record.Muted);
    EXPECT_EQ(record.Name, "VOX   ");
    // The mute command carries the inverse of record.Muted: B1 while unmuted, B0 while muted.
    EXPECT_TRUE(page.ToggleMute());
    EXPECT_EQ(line.calls.back().command, "#07B0\r");
    EXPECT_FALSE(record.Muted);
    for (const auto &c : line.calls) {
        EXPECT_EQ(c.length, 4);
        EXPECT_EQ(c.timeout, 250);
    }
}

TEST_F(Exchanges, AddressTakenOnTheLine)
{
    // Another receiver, not in the table, answers at 26.
    line.reply = [](const std::string &cmd) { return cmd == "%1AL\r" ? ScriptedLine::Ack(cmd) : std::string(); };
    // With an empty table, 26 is asked about on the line as hex 1A.
    const AddressEntry e = EnterAddress("26", addrHex, {});
    ASSERT_EQ(e.kind, AddressEntry::Ask);
    EXPECT_TRUE(page.AddressAnswers(e.AddrHex));
    EXPECT_EQ(line.commands(), std::vector<std::string> {"%1AL\r"});
    // Probing an address commits nothing to the record or addrHex.
    EXPECT_EQ(record.Address, 7);
    EXPECT_EQ(addrHex, "07");
}

TEST_F(Exchanges, AddressChangedAndVerified)
{
    // A receiver that moves to its new address when told.
    std::string at = "07";
    // The scripted receiver answers only commands addressed to its current address, and a "#..L"
    // command moves it to characters 4 and 5.
    line.reply = [&](const std::string &cmd) -> std::string {
        if (cmd.compare(1, 2, at) != 0)
            return {};
        const std::string ack = ScriptedLine::Ack(cmd);
        if (cmd[0] == '#' && cmd[3] == 'L')
            at = cmd.substr(4, 2);
        return ack;
    };
    // Before the move nothing answers at 1A.
    ASSERT_FALSE(page.AddressAnswers("1A"));
    EXPECT_TRUE(page.ChangeAddress(26, "1A"));
    // The move goes to the old address, then the new address is probed to verify it.
    EXPECT_EQ(line.commands(), (std::vector<std::string> {"%1AL\r", "#07L1A\r", "%1AL\r"}));
    EXPECT_EQ(record.Address, 26);
    EXPECT_EQ(addrHex, "1A");
    // Later commands go to the new address.
    page.Close();
    EXPECT_EQ(line.calls.back().command, "#1ANS\r");
}

TEST_F(Exchanges, AddressNotVerifiedKeepsTheOldOne)
{
    // A receiver that ignores the address command.
    line.reply = [](const std::string &cmd) {
        return cmd.compare(1, 2, "07") == 0 ? ScriptedLine::Ack(cmd) : std::string();
    };
    EXPECT_FALSE(page.ChangeAddress(26, "1A"));
    // The verifying probe at 1A goes unanswered, so the change is refused even though the move was
    // acknowledged.
    EXPECT_EQ(line.commands(), (std::vector<std::string> {"#07L1A\r", "%1AL\r"}));
    EXPECT_EQ(record.Address, 7);
    EXPECT_EQ(addrHex, "07");
}

TEST_F(Exchanges, PollAndClose)
{
    line.reply = [](const std::string &cmd) { return "$" + cmd.substr(1, 2) + "5A47FA14\r"; };
    const auto s = page.Poll();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(line.calls[0].command, "%07N\r");
    EXPECT_EQ(line.calls[0].length, 12);
    EXPECT_EQ(line.calls[0].timeout, 250);
    EXPECT_EQ(s->IndexB, 255);
    Silent();
    EXPECT_FALSE(page.Poll().has_value());
    // Close waits for its 4-byte answer but reports nothing when none comes.
    page.Close(); // unanswered: nothing to report
    EXPECT_EQ(line.calls.back().command, "#07NS\r");
    EXPECT_EQ(line.calls.back().length, 4);
    EXPECT_EQ(line.calls.back().timeout, 250);
}
