// The settings decisions of the detail page: limits and the corrections at
// set-up, group and channel wrap, the frequency buttons and entry at the band
// ends, the name filter and the address checks.
#include "legacy/page/pagesettings.h"

#include "legacy/page/pagenumbers.h"

#include <gtest/gtest.h>

using namespace kvtpage;

namespace {
std::vector<int> channels(const GroupLimits &l)
{
    return {l.ChannelLimit.begin() + 1, l.ChannelLimit.begin() + 12};
}
} // namespace

TEST(Limits, ReadFromTheRecord)
{
    const GroupLimits all = ReadGroupLimits("B00000000000");
    EXPECT_EQ(all.GroupLimit, 11);
    EXPECT_FALSE(all.wrongGroupLimit);
    EXPECT_EQ(channels(all), std::vector<int>(11, 16));

    // Three groups: "0" within them is 16; beyond them digits stay, 0 too.
    const GroupLimits three = ReadGroupLimits("3A80C0000000");
    EXPECT_EQ(three.GroupLimit, 3);
    EXPECT_EQ(channels(three), (std::vector<int> {10, 8, 16, 12, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(three.ChannelLimit[0], 0);
    EXPECT_EQ(three.ChannelLimit[12], 0);

    for (const char *wrong : {"0A8000000000", "CA8000000000", "xA8000000000", ""}) {
        const GroupLimits l = ReadGroupLimits(wrong);
        EXPECT_TRUE(l.wrongGroupLimit) << wrong;
        EXPECT_EQ(l.GroupLimit, 11) << wrong;
    }
    // A short limits text: the missing groups read 0, which is 16 within
    // the limit and stays 0 beyond it.
    EXPECT_EQ(channels(ReadGroupLimits("28")), (std::vector<int> {8, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(channels(ReadGroupLimits("4")), (std::vector<int> {16, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Limits, GroupAndChannelCorrectedAtSetUp)
{
    const GroupLimits l = ReadGroupLimits("3A80C0000000"); // 10, 8, 16 channels
    const struct {
        int group, channel;
        int wantGroup, wantChannel;
        bool wrongGroup, wrongChannel;
    } cases[] = {
        {2, 5, 2, 5, false, false},   {0, 5, 3, 5, true, false},   // group 0: the last group
        {4, 5, 3, 5, true, false},    {2, 9, 2, 8, false, true},   // channel 9 of 8
        {2, 0, 2, 16, false, false},  // channel 0 is 16, without a message
        {0, 17, 3, 16, true, true},   {15, 12, 3, 12, true, false},
    };
    for (const auto &c : cases) {
        const GroupChannelCheck r = CheckGroupChannel(c.group, c.channel, l);
        EXPECT_EQ(r.Group, c.wantGroup) << c.group << "/" << c.channel;
        EXPECT_EQ(r.Channel, c.wantChannel) << c.group << "/" << c.channel;
        EXPECT_EQ(r.wrongGroup, c.wrongGroup) << c.group << "/" << c.channel;
        EXPECT_EQ(r.wrongChannel, c.wrongChannel) << c.group << "/" << c.channel;
    }
}

TEST(GroupChannel, WrapAtBothEnds)
{
    EXPECT_EQ(NextChannel(1, 8, false), 8);
    EXPECT_EQ(NextChannel(8, 8, true), 1);
    EXPECT_EQ(NextChannel(4, 8, true), 5);
    EXPECT_EQ(NextChannel(4, 8, false), 3);
    EXPECT_EQ(NextChannel(16, 8, true), 1); // channel 16 kept in a small group
    EXPECT_EQ(NextChannel(0, 8, false), 8);

    const GroupLimits l = ReadGroupLimits("3080C0000000"); // 16, 8, 16 channels
    const struct {
        int group, channel;
        bool up;
        int wantGroup, wantChannel;
    } cases[] = {
        {3, 5, true, 1, 5},    // up from the limit: group 1
        {1, 5, false, 3, 5},   // down from 1: the limit
        {1, 12, true, 2, 8},   // into a group of 8 at channel 12: channel 8
        {2, 8, true, 3, 8},
        {3, 16, false, 2, 8},
    };
    for (const auto &c : cases) {
        const GroupChannel gc = NextGroup(c.group, c.channel, l, c.up);
        EXPECT_EQ(gc.Group, c.wantGroup) << c.group << "/" << c.channel << (c.up ? " up" : " down");
        EXPECT_EQ(gc.Channel, c.wantChannel) << c.group << "/" << c.channel << (c.up ? " up" : " down");
    }
}

TEST(FrequencyButtons, WrapAtTheBandEnds)
{
    const char *start = "470.000", *stop = "700.000";
    const struct {
        const char *box;
        int step;
        bool up;
        const char *want;
    } cases[] = {
        {"700.000", 1, true, "470.000"},  // up from the stop: the start
        {"470.000", 1, false, "700.000"}, // down from the start: the stop
        {"470.025", 1, false, "470.000"}, // onto the start exactly: no wrap
        {"699.975", 1, true, "700.000"},
        {"606.000", 5, true, "606.125"},
        {"699.900", 5, true, "470.000"},  // 700.025 is past the stop
        {"470.050", 4, false, "700.000"},
        {"606.025", 2, false, "605.975"},
    };
    for (const auto &c : cases) {
        const auto f = StepFrequency(c.box, c.step, c.up, start, stop);
        ASSERT_TRUE(f.has_value()) << c.box;
        EXPECT_EQ(FormatMHz(*f), c.want) << c.box << " step " << c.step << (c.up ? " up" : " down");
    }
    EXPECT_EQ(StepFrequency("", 1, true, start, stop), std::nullopt);
    EXPECT_EQ(StepFrequency("abc", 1, true, start, stop), std::nullopt);
}

TEST(FrequencyEntry, OntoTheGridWithinTheBand)
{
    const char *start = "470.000", *stop = "700.000";
    const struct {
        const char *box;
        FrequencyEntry::Kind kind;
        const char *shown;
        const char *code;
    } cases[] = {
        {"606.03", FrequencyEntry::Tune, "606.025", "546B"},
        {"606.025", FrequencyEntry::Tune, "606.025", "546B"},
        {"606.049", FrequencyEntry::Tune, "606.025", "546B"}, // always down onto the grid
        {"470", FrequencyEntry::Tune, "470.000", "3F2A"},      // the band ends are inside
        {"700.000", FrequencyEntry::Tune, "700.000", nullptr},
        {"469.975", FrequencyEntry::OutOfRange, nullptr, nullptr},
        {"700.025", FrequencyEntry::OutOfRange, nullptr, nullptr},
        {"60a", FrequencyEntry::NotNumeric, nullptr, nullptr},
        {"606,025", FrequencyEntry::NotNumeric, nullptr, nullptr},
        {"", FrequencyEntry::Empty, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        const FrequencyEntry e = EnterFrequency(c.box, start, stop);
        EXPECT_EQ(e.kind, c.kind) << c.box;
        if (c.shown) {
            EXPECT_EQ(FormatMHz(e.MHz), c.shown) << c.box;
        }
        if (c.code) {
            EXPECT_EQ(e.Code, c.code) << c.box;
        }
        if (e.kind == FrequencyEntry::Tune) {
            EXPECT_EQ(e.Code, ComputeNA(e.MHz)) << c.box;
        }
    }
}

TEST(Name, KeyFilter)
{
    for (int code : {8, 13, 32, 42, 43, 44, 45, 46, 47, 48, 57, 65, 77, 90})
        EXPECT_FALSE(NameKeyRefused(code)) << code;
    for (int code : {0, 9, 10, 27, 33, 35, 36, 37, 41, 58, 63, 64, 91, 97, 122, 127, 200})
        EXPECT_TRUE(NameKeyRefused(code)) << code;
}

TEST(Name, SixCharactersAndNothingTheFilterRefuses)
{
    EXPECT_EQ(NameFromBox("MIC1"), "MIC1  ");
    EXPECT_EQ(NameFromBox("mic1"), "MIC1  "); // upper case
    EXPECT_EQ(NameFromBox("VOCALS-2"), "VOCALS");
    EXPECT_EQ(NameFromBox(""), "      ");
    EXPECT_EQ(NameFromBox("A+B/C*"), "A+B/C*");
    // Pasted text that would put a frame character on the line.
    for (const char *bad : {"AB#1", "A%", "$X", "A\rB", "A\tB", "A\x01", "A\xC3\xA9"})
        EXPECT_EQ(NameFromBox(bad), std::nullopt) << bad;
}

TEST(Address, CheckedBeforeAnythingIsSent)
{
    const std::vector<KnownReceiver> others = {{3, true}, {12, false}, {40, true}};
    const struct {
        const char *box;
        AddressEntry::Kind kind;
        int address;
        const char *hex;
    } cases[] = {
        {"26", AddressEntry::Ask, 26, "1A"},
        {"64", AddressEntry::Ask, 64, "40"},
        {"12", AddressEntry::Ask, 12, "0C"},     // an offline record does not hold it
        {"3", AddressEntry::InUse, 3, "03"},     // taken by a receiver of the table
        {"40", AddressEntry::InUse, 40, "28"},
        {"7", AddressEntry::Unchanged, 7, "07"}, // the receiver's own address
        {"6.5", AddressEntry::Ask, 6, "06"},     // halves to the even neighbour
        {"7.5", AddressEntry::Ask, 8, "08"},
        {"0", AddressEntry::OutOfRange, 0, nullptr},
        {"65", AddressEntry::OutOfRange, 0, nullptr},
        {"0.4", AddressEntry::OutOfRange, 0, nullptr},
        {"64.5", AddressEntry::Ask, 64, "40"},
        {"1e9", AddressEntry::OutOfRange, 0, nullptr},
        {"x", AddressEntry::NotNumeric, 0, nullptr},
        {"", AddressEntry::NotNumeric, 0, nullptr},
    };
    for (const auto &c : cases) {
        const AddressEntry e = EnterAddress(c.box, "07", others);
        EXPECT_EQ(e.kind, c.kind) << c.box;
        if (c.hex) {
            EXPECT_EQ(e.Address, c.address) << c.box;
            EXPECT_EQ(e.AddrHex, c.hex) << c.box;
        }
    }
    EXPECT_EQ(AddressInUseText(5), "Address  5 is already used by another receiver !");
}
