// The detail pages' openings against simulated receivers: the order of the
// queries on the wire, the firmware rules for the reply forms, and the
// openings that end with a message.
#include "netcontrol/pages/pageopening.h"

#include "tests/netcontrol/pages/test_pagefixture.h"

#include <gtest/gtest.h>

using pagetest::BandReceiver;
using Codes = std::vector<std::string>;

namespace {

class Opening : public ::testing::Test {
protected:
    // One receiver at address 07 in slot 2.
    void Start(const sim::Receiver &rx)
    {
        sim::Bank bank;
        bank.add(rx);
        ASSERT_TRUE(line.Start(std::move(bank)));
        pagetest::Discovered(line.table, 2, rx.address, sim::familyName(rx.family));
    }
    pageopening::Result OpenK26()
    {
        return pageopening::OpenK26(page, 2);
    }
    pageopening::Result OpenM4b()
    {
        return pageopening::OpenM4b(m4b, 2);
    }

    pagetest::SimLine line;
    DetailPage page {PageFamily::K26, line.link, line.table};
    DetailPage m4b {PageFamily::M4b, line.link, line.table};
};

TEST_F(Opening, K26QueriesInOrderAndFillsThePage)
{
    sim::Receiver rx = BandReceiver(sim::Family::K26, 7, "1.20");
    rx.frequency = sim::codeOfMHz(810.000); // 0x7E90, not a channel: user-set
    rx.userFrequency = true;
    Start(rx);

    const auto r = OpenK26();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(line.Codes(), (Codes {"B", "J", "C", "A", "D", "E", "I", "H", "F"}));
    EXPECT_EQ(line.Sent().front(), "%07B");
    EXPECT_EQ(line.Sent().back(), "%07F"); // no squelch level known yet
    EXPECT_EQ(page.Address, "07");
    EXPECT_EQ(page.DetailSlot, 2);
    EXPECT_EQ(page.FrequencyText, "810.000");
    EXPECT_EQ(MHzText(page.BandStartKHz), "798.000");
    EXPECT_EQ(MHzText(page.BandStopKHz), "822.000");
    EXPECT_EQ(line.table.NameText, "VOCAL1");
    EXPECT_EQ(line.table.VersionText, "1.20");
    EXPECT_TRUE(page.UserFrequency);
    EXPECT_EQ(page.GroupBoxText(), "**");
    EXPECT_EQ(page.ChannelBoxText(), "**");
    EXPECT_EQ(line.table.SquelchLevelText, "05");
}

TEST_F(Opening, M4bQueriesInOrderAndFillsThePage)
{
    sim::Receiver rx = BandReceiver(sim::Family::M4b, 7, "2.03");
    rx.encryption = true;
    rx.group = 3;
    rx.channel = 12;
    rx.frequency = rx.channelCode(3, 12);
    Start(rx);

    const auto r = OpenM4b();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(line.Codes(), (Codes {"J", "C", "A", "B", "D", "E", "I", "H", "F", "G"}));
    EXPECT_TRUE(m4b.EncryptionOn);
    EXPECT_FALSE(m4b.UserFrequency);
    EXPECT_EQ(m4b.GroupBoxText(), "3");
    EXPECT_EQ(m4b.ChannelBoxText(), "12");
    EXPECT_EQ(m4b.EqMaxText, "09");
    EXPECT_EQ(m4b.EqPresetText, "00");
    EXPECT_EQ(line.table.BandCodeText, rx.bandCode);
}

// A query that stays unanswered: three tries of that query, nothing after it,
// and "COM PORT Offline".
TEST_F(Opening, UnansweredQueryEndsWithComPortOffline)
{
    Start(BandReceiver(sim::Family::K26, 7, "1.20"));
    line.simulator->addFault(sim::Fault::silent(7, "%E"));
    const auto r = OpenK26();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "COM PORT Offline");
    EXPECT_EQ(line.Codes(), (Codes {"B", "J", "C", "A", "D", "E", "E", "E"}));
}

TEST_F(Opening, M4bSilentReceiverIsAskedThreeTimes)
{
    Start(BandReceiver(sim::Family::M4b, 7, "2.03"));
    line.simulator->addFault(sim::Fault::silent(7));
    const auto r = OpenM4b();
    EXPECT_EQ(r.message, "COM PORT Offline");
    EXPECT_EQ(line.Codes(), (Codes {"J", "J", "J"}));
}

// A reply on the third try still opens the page.
TEST_F(Opening, AnswerOnTheThirdTryIsEnough)
{
    Start(BandReceiver(sim::Family::K26, 7, "1.20"));
    line.simulator->addFault(sim::Fault::silent(7, "%C", 2));
    const auto r = OpenK26();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(line.Codes(), (Codes {"B", "J", "C", "C", "C", "A", "D", "E", "I", "H", "F"}));
}

// The EQ preset reply is checked for the address: one from another receiver
// counts as no answer.
TEST_F(Opening, EqPresetFromAnotherAddressCountsAsUnanswered)
{
    Start(BandReceiver(sim::Family::M4b, 7, "2.03"));
    line.simulator->addFault(sim::Fault::wrongAddressed(7, 8, "%G"));
    const auto r = OpenM4b();
    EXPECT_EQ(r.message, "COM PORT Offline");
    const Codes c = line.Codes();
    EXPECT_EQ(Codes(c.end() - 3, c.end()), (Codes {"G", "G", "G"}));
}

// A field without a default that does not convert ends the opening with the
// conversion message, not with "COM PORT Offline".
TEST_F(Opening, ReplyThatDoesNotConvertEndsTheOpening)
{
    Start(BandReceiver(sim::Family::K26, 7, "1.20"));
    line.simulator->addFault(sim::Fault::nonHex(7, "%J", -1, 5));
    const auto r = OpenK26();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message, "COM PORT Offline");
    EXPECT_NE(r.message.find("is not a valid integer value"), std::string::npos) << r.message;
    EXPECT_EQ(line.Codes(), (Codes {"B", "J"}));
}

// A group or channel text that is no hex number ends the opening right after
// its query, also on a user-set frequency (where the boxes would show "**").
TEST_F(Opening, GroupChannelThatDoesNotConvertEndsTheOpeningThere)
{
    struct Case {
        sim::Family family;
        const char *firmware;
        bool userFrequency;
        int position;
        Codes codes;
    };
    const Case cases[] = {
        {sim::Family::K26, "1.20", false, 4, {"B", "J", "C", "A", "D"}},
        {sim::Family::K26, "1.60", true, 6, {"B", "J", "C", "A", "D"}},
        {sim::Family::M4b, "2.03", false, 6, {"J", "C", "A", "B", "D"}},
        {sim::Family::M4b, "2.03", true, 4, {"J", "C", "A", "B", "D"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.firmware) + (c.userFrequency ? " user" : "") + " at " +
                     std::to_string(c.position));
        pagetest::SimLine l;
        sim::Receiver rx = BandReceiver(c.family, 7, c.firmware);
        if (c.userFrequency) {
            rx.frequency = sim::codeOfMHz(810.000);
            rx.userFrequency = true;
        }
        sim::Bank bank;
        bank.add(rx);
        ASSERT_TRUE(l.Start(std::move(bank)));
        pagetest::Discovered(l.table, 2, 7, sim::familyName(rx.family));
        l.simulator->addFault(sim::Fault::nonHex(7, "%D", -1, c.position));
        DetailPage p {c.family == sim::Family::K26 ? PageFamily::K26 : PageFamily::M4b, l.link, l.table};
        const auto r = c.family == sim::Family::K26 ? pageopening::OpenK26(p, 2) : pageopening::OpenM4b(p, 2);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find("is not a valid integer value"), std::string::npos) << r.message;
        EXPECT_EQ(l.Codes(), c.codes);
    }
}

// From 1.6 the K26 numbering needs the group count of the limits reply.
TEST_F(Opening, GroupCountThatDoesNotConvertEndsTheRenumberedOpening)
{
    Start(BandReceiver(sim::Family::K26, 7, "1.60"));
    line.simulator->addFault(sim::Fault::nonHex(7, "%H", -1, 4));
    const auto r = OpenK26();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(line.Codes(), (Codes {"B", "J", "C", "A", "D", "E", "I", "H"}));
}

TEST_F(Opening, FrequencyThatDoesNotConvertEndsTheOpening)
{
    Start(BandReceiver(sim::Family::M4b, 7, "2.03"));
    line.simulator->addFault(sim::Fault::nonHex(7, "%E", -1, 6));
    const auto r = OpenM4b();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("is not a valid integer value"), std::string::npos) << r.message;
}

// Firmware decides the group/channel reply form and the K26 numbering.
struct FirmwareCase {
    const char *firmware;
    bool k26;
    int group, channel;
    const char *groupBox, *channelBox;
};

class FirmwareRules : public Opening, public ::testing::WithParamInterface<FirmwareCase> {};

TEST_P(FirmwareRules, GroupChannelFormAndNumbering)
{
    const FirmwareCase c = GetParam();
    sim::Receiver rx = BandReceiver(c.k26 ? sim::Family::K26 : sim::Family::M4b, 7, c.firmware);
    rx.group = c.group;
    rx.channel = c.channel;
    rx.frequency = rx.channelCode(c.group, c.channel);
    rx.txFrequency = rx.frequency;
    Start(rx);
    const auto r = c.k26 ? OpenK26() : OpenM4b();
    ASSERT_TRUE(r.ok) << r.message;
    const DetailPage &p = c.k26 ? page : m4b;
    EXPECT_EQ(p.GroupBoxText(), c.groupBox);
    EXPECT_EQ(p.ChannelBoxText(), c.channelBox);
}

// 16 groups of 16 channels from 1.2 on (12 groups in the old forms).
INSTANTIATE_TEST_SUITE_P(Table, FirmwareRules,
                         ::testing::Values(FirmwareCase {"1.19", true, 8, 3, "8", "3"},   // old form
                                           FirmwareCase {"1.19", true, 5, 16, "5", "16"}, // ":".."@" channels
                                           FirmwareCase {"1.20", true, 8, 3, "8", "3"},   // new form
                                           FirmwareCase {"1.25", true, 9, 3, "9", "3"},   // counts as 1.2
                                           FirmwareCase {"1.60", true, 8, 3, "18", "3"},  // lower half: +10
                                           FirmwareCase {"1.60", true, 9, 3, "20", "19"}, // upper half
                                           FirmwareCase {"1.90", false, 11, 16, "11", "16"},
                                           FirmwareCase {"2.00", false, 14, 7, "14", "7"}));

TEST_F(Opening, OldFormsOnTheWire)
{
    // Old-form replies are one character each; a K26 1.19 reads them with
    // the table's reader.
    sim::Receiver rx = BandReceiver(sim::Family::K26, 7, "1.19");
    rx.group = 10;
    rx.channel = 16;
    rx.frequency = rx.channelCode(10, 16);
    Start(rx);
    ASSERT_TRUE(OpenK26().ok);
    EXPECT_EQ(line.table.GroupText, "A");
    EXPECT_EQ(line.table.ChannelText, "10");
    EXPECT_EQ(line.table.GroupLimitTable[10], 16);
}

TEST(AntennaLetter, PanelLetterPicksTheLabel)
{
    using pageopening::AntennaLabel;
    EXPECT_EQ(pageopening::AntennaFromPanelLetter("A"), AntennaLabel::A);
    EXPECT_EQ(pageopening::AntennaFromPanelLetter("B"), AntennaLabel::B);
    EXPECT_EQ(pageopening::AntennaFromPanelLetter("D"), AntennaLabel::Diversity);
    EXPECT_EQ(pageopening::AntennaFromPanelLetter("X"), AntennaLabel::None);
    EXPECT_EQ(pageopening::AntennaFromPanelLetter(""), AntennaLabel::None);
}

} // namespace
