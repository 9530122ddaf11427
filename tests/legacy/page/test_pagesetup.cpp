// The page set up from a receiver record: boxes in channel and in
// user-frequency mode, the limit corrections and their messages, and a band
// the spectrum cannot draw.
#include "legacy/page/pagesetup.h"

#include "legacy/page/spectrum.h"

#include <gtest/gtest.h>

using namespace kvtpage;

namespace {
// Receiver 26 "MIC1", group 2 channel 5 on 606.025 MHz, user frequency
// 470.300, band 470..550 MHz, three groups of 10, 8 and 16 channels.
PageRecord Fixture()
{
    PageRecord r;
    r.Address = 26;
    r.Name = "MIC1  ";
    r.Group = 2;
    r.Channel = 5;
    r.FreqCode = "546B";
    r.UserFreqCode = "3F36";
    r.Squelch = 50;
    r.GroupChannelLimits = "3A80C0000000";
    r.BandStartCode = "3F2A";
    r.BandSteps = 3200;
    r.Version = "1.05";
    r.Online = true;
    return r;
}
} // namespace

TEST(SetUp, ChannelMode)
{
    PageRecord r = Fixture();
    const PageSetup s = SetUpPage(r, 2); // Europe
    EXPECT_TRUE(s.messages.empty());
    EXPECT_EQ(s.AddrHex, "1A");
    EXPECT_EQ(s.txtAddr, "26");
    EXPECT_EQ(s.txtRName, "MIC1  ");
    EXPECT_EQ(s.txtGroup, "2");
    EXPECT_EQ(s.txtChannel, "5");
    EXPECT_EQ(s.txtFreq, "606.025");
    EXPECT_EQ(s.TV, "38");
    EXPECT_EQ(s.txtBandStart, "470.000");
    EXPECT_EQ(s.txtBandStop, "550.000");
    EXPECT_EQ(s.txtVer, "1.05");
    EXPECT_TRUE(s.spectrumUsable);
    EXPECT_EQ(s.limits.GroupLimit, 3);
}

TEST(SetUp, UserFrequencyMode)
{
    PageRecord r = Fixture();
    r.UserFreqMode = true;
    const PageSetup s = SetUpPage(r, 4); // Taiwan
    EXPECT_EQ(s.txtGroup, "**");
    EXPECT_EQ(s.txtChannel, "**");
    EXPECT_EQ(s.txtFreq, "470.300");
    EXPECT_EQ(s.TV, "14");
    EXPECT_EQ(r.Group, 2); // the record keeps its channel for the way back
    EXPECT_EQ(r.Channel, 5);
}

TEST(SetUp, CorrectionsGoIntoTheRecordWithTheirMessages)
{
    PageRecord r = Fixture();
    r.GroupChannelLimits = "0A8000000000";
    r.Group = 0;
    r.Channel = 17;
    const PageSetup s = SetUpPage(r, 4);
    EXPECT_EQ(s.messages, (std::vector<std::string> {kWrongGroupLimit, kWrongGroup, kWrongChannel}));
    EXPECT_EQ(s.limits.GroupLimit, 11);
    EXPECT_EQ(r.Group, 11);
    EXPECT_EQ(r.Channel, 16);
    EXPECT_EQ(r.GroupChannelLimits, "0A8000000000"); // the limit is corrected on the page only

    PageRecord zero = Fixture();
    zero.Channel = 0;
    zero.Group = 2; // 8 channels: channel 0 is still 16, without a message
    EXPECT_TRUE(SetUpPage(zero, 4).messages.empty());
    EXPECT_EQ(zero.Channel, 16);
}

TEST(SetUp, BandTheSpectrumCannotDraw)
{
    for (int steps : {0, 40000}) {
        PageRecord r = Fixture();
        r.BandSteps = steps;
        const PageSetup s = SetUpPage(r, 4);
        EXPECT_FALSE(s.spectrumUsable) << steps;
        EXPECT_EQ(s.messages, std::vector<std::string> {kWrongBandSteps}) << steps;
        EXPECT_EQ(s.txtFreq, "606.025") << steps; // the rest of the page works
    }
}

TEST(SetUp, ShortCodesGiveNoFrequency)
{
    PageRecord r = Fixture();
    r.FreqCode = "54";
    r.BandStartCode = "";
    const PageSetup s = SetUpPage(r, 4);
    EXPECT_EQ(s.txtFreq, "000.000");
    EXPECT_EQ(s.TV, "");
    EXPECT_EQ(s.txtBandStart, "000.000");
    EXPECT_EQ(s.txtBandStop, "080.000");
}
