/*
 * Checks ParseSettingsReply, which fills a ReceiverRecord from a 41-byte settings reply. The tests
 * cover how it reads channel, flags and an out-of-scale squelch, and how it refuses broken
 * replies. settingsReply builds a valid reply from fixed fields, and a case can replace the
 * channel, flags or squelch.
 */
#include "legacy/line/receiverrecord.h"

#include <gtest/gtest.h>

using namespace kvt;

namespace {
// "$" aa name group channel code squelch aux limits(12) band start steps flags CR
std::string settingsReply(const std::string &channel = "4", const std::string &flags = "0",
                          const std::string &squelch = "14")
{
    // Field widths are 1 + 2 + 6 + 1 + 1 + 4 + 2 + 2 + 12 + 4 + 4 + 1 + 1, which adds up to 41.
    // Because of this, the channel and flags arguments must be one character and the squelch two,
    // or the length check refuses the reply.
    return "$1A" "VOCAL1" "2" + channel + "695F" + squelch + "12" "8CCCCCCCC000" "695A" "04B0" + flags + "\r";
}
} // namespace

TEST(SettingsReply, FillsEverySettingsField)
{
    // Version and Identity are set beforehand so the test can show that the parse leaves them
    // unchanged.
    ReceiverRecord r;
    r.Version = "1.05";
    r.Identity = "QOR-K9";
    const std::string reply = settingsReply();
    ASSERT_EQ(reply.size(), 41u);
    ASSERT_TRUE(ParseSettingsReply(reply, r));
    EXPECT_EQ(r.Name, "VOCAL1");
    EXPECT_EQ(r.Group, 2);
    EXPECT_EQ(r.Channel, 4);
    EXPECT_EQ(r.FreqCode, "695F");
    // The one frequency field fills both the current and the user frequency code.
    EXPECT_EQ(r.UserFreqCode, "695F");
    // Two-digit fields are read as hex: squelch "14" gives 20 and aux "12" gives 18, while steps
    // "04B0" gives 1200.
    EXPECT_EQ(r.Squelch, 0x14);
    EXPECT_EQ(r.AuxSetting, 0x12);
    EXPECT_EQ(r.GroupChannelLimits, "8CCCCCCCC000");
    EXPECT_EQ(r.BandStartCode, "695A");
    EXPECT_EQ(r.BandSteps, 0x4B0);
    EXPECT_FALSE(r.Muted);
    EXPECT_FALSE(r.UserFreqMode);
    EXPECT_EQ(r.Version, "1.05") << "version and identity are read separately";
    EXPECT_EQ(r.Identity, "QOR-K9");
}

TEST(SettingsReply, ChannelZeroIsSixteenAndFlagsGiveMuteAndUserFrequency)
{
    ReceiverRecord r;
    // A channel digit of 0 stands for 16. The flags digit is read as hex bits: bit 0 sets user
    // frequency mode and bit 1 sets mute, so "A" (1010) is muted without user frequency.
    ASSERT_TRUE(ParseSettingsReply(settingsReply("0"), r));
    EXPECT_EQ(r.Channel, 16);
    const struct {
        const char *flags;
        bool muted, user;
    } cases[] = {{"0", false, false}, {"1", false, true}, {"2", true, false}, {"3", true, true}, {"A", true, false}};
    for (const auto &c : cases) {
        ASSERT_TRUE(ParseSettingsReply(settingsReply("4", c.flags), r)) << c.flags;
        EXPECT_EQ(r.Muted, c.muted) << c.flags;
        EXPECT_EQ(r.UserFreqMode, c.user) << c.flags;
    }
}

TEST(SettingsReply, ASquelchAboveTheScaleIsKeptAsSent)
{
    ReceiverRecord r;
    // The parse keeps 255 even though the level scale ends at 99; SquelchIndex holds such a value
    // to index 255.
    ASSERT_TRUE(ParseSettingsReply(settingsReply("4", "0", "FF"), r));
    EXPECT_EQ(r.Squelch, 255);
}

TEST(SettingsReply, AnythingButAWholeReplyLeavesTheRecordAlone)
{
    const std::string good = settingsReply();
    const struct {
        const char *what;
        std::string reply;
    } cases[] = {
        {"short", good.substr(0, 30)},
        {"long", good + "X"},
        {"empty", ""},
        {"group not hex", good.substr(0, 9) + "G" + good.substr(10)},
        {"band steps not hex", good.substr(0, 35) + " 4B0" + good.substr(39)},
        {"no dollar", "#" + good.substr(1)},
    };
    // Each broken reply returns false and leaves Name at "before". The two hex cases replace the
    // group at offset 9 and the band steps at offsets 35..38, and the leading space in " 4B0" is
    // refused even though HexToDec would read it.
    for (const auto &c : cases) {
        ReceiverRecord r;
        r.Name = "before";
        EXPECT_FALSE(ParseSettingsReply(c.reply, r)) << c.what;
        EXPECT_EQ(r.Name, "before") << c.what;
    }
}
